/*
 * Pins the buffer arithmetic of TBufferedFile through its public fields. Buffer holds the loaded
 * bytes, LastIndex is the index of the last of them (-1 when empty) and ReadIndex that of the next
 * byte to deliver, so LastIndex - ReadIndex + 1 bytes are unread. Tests set ReadIndex by hand to
 * reach a chosen state without reading thousands of bytes. They then check that refills, seeks,
 * direct reads and resizes keep Position() and the delivered bytes in step.
 */
#include "imaging/buffered_file.h"

#include <gtest/gtest.h>

#include <numeric>

#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::TTempDir;

// A file whose byte at offset i is i mod 251, so a byte tells where it came from.
std::string CountingFile(const TTempDir& dir, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // 251 does not divide 65536, so offset 65536 holds 25 where offset 0 holds 0; a refill that
  // delivered the first buffer again would show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i % 251);
  const std::string path = dir.file("counting.bin");
  testing::WriteFileBytes(path, bytes);
  return path;
}

TEST(BufferedFile, ConstructionReadsNothing) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 100));
  EXPECT_EQ(file.BufferSize, 65536);
  EXPECT_EQ(file.Buffer.size(), 65536u);
  EXPECT_EQ(file.LastIndex, -1);
  EXPECT_EQ(file.ReadIndex, 0);
  EXPECT_EQ(file.Position(), 0);
}

TEST(BufferedFile, CannotOpenMissingFileOrFolder) {
  TTempDir dir;
  EXPECT_THROW(TBufferedFile(dir.file("missing")), StreamError);
  EXPECT_THROW(TBufferedFile{dir.path()}, StreamError);
}

TEST(BufferedFile, FillBufferOnShortFileReadsItAllOnce) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 100));
  file.FillBuffer(128);
  EXPECT_EQ(file.LastIndex, 99);
  EXPECT_EQ(file.ReadIndex, 0);
  EXPECT_EQ(file.Position(), 0);
  // With the file's end already loaded, further calls change nothing, even for 65536, the largest
  // count the buffer can hold.
  for (std::int32_t count : {1, 100, 128, 65536}) {
    file.FillBuffer(count);
    EXPECT_EQ(file.LastIndex, 99);
    EXPECT_EQ(file.ReadIndex, 0);
  }
}

TEST(BufferedFile, FillBufferIgnoresCountsItCannotHold) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 100));
  for (std::int32_t count : {0, -5, 65537}) {
    file.FillBuffer(count);
    EXPECT_EQ(file.LastIndex, -1) << count;
  }
}

TEST(BufferedFile, FillBufferMovesUnreadBytesToTheFront) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 70000));
  file.FillBuffer(10);
  ASSERT_EQ(file.LastIndex, 65535);
  // Leaves 36 unread bytes, fewer than the 100 asked for, so the call must refill: the 36 move to
  // the front and the file's last 4,464 bytes follow from index 36.
  file.ReadIndex = 65500;
  file.FillBuffer(100);
  EXPECT_EQ(file.ReadIndex, 0);
  EXPECT_EQ(file.LastIndex, 36 + (70000 - 65536) - 1);
  EXPECT_EQ(file.Buffer[0], 65500 % 251);
  EXPECT_EQ(file.Buffer[36], 65536 % 251);
  EXPECT_EQ(file.Position(), 65500);
}

TEST(BufferedFile, ReadByteRefillsAtTheEndOfTheBuffer) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 70000));
  file.FillBuffer(1);
  ASSERT_EQ(file.LastIndex, 65535);
  // One past LastIndex: everything loaded has been consumed, which is the state that makes
  // ReadByte refill.
  file.ReadIndex = 65536;
  EXPECT_EQ(file.ReadByte(), 65536 % 251);
  EXPECT_EQ(file.LastIndex, 70000 - 65536 - 1);
  EXPECT_EQ(file.ReadIndex, 1);
  EXPECT_EQ(file.Position(), 65537);
}

TEST(BufferedFile, ReadByteAtTheEndOfTheFileRaisesTheReadError) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file.ReadByte(), i);
  EXPECT_THROW(file.ReadByte(), StreamError);
  EXPECT_EQ(file.ReadIndex, 3);
  EXPECT_EQ(file.LastIndex, 2);
}

TEST(BufferedFile, SeekCountsFromTheEndForZeroAndBelow) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 1000));
  // The file has 1,000 bytes, so this lands on 1000 - 769 = 231. Zero means the end itself, and
  // only positive arguments count from the start.
  file.Seek(-769);
  EXPECT_EQ(file.Position(), 231);
  EXPECT_EQ(file.ReadByte(), 231);
  file.Seek(0);
  EXPECT_EQ(file.Position(), 1000);
  EXPECT_THROW(file.ReadByte(), StreamError);
  file.Seek(10);
  EXPECT_EQ(file.Position(), 10);
  EXPECT_EQ(file.ReadByte(), 10);
  file.Seek(-5000);  // before the start: the start
  EXPECT_EQ(file.ReadByte(), 0);
}

TEST(BufferedFile, ReadDirectTakesTheBufferThenTheFile) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 100000));
  file.FillBuffer(1);
  // 536 bytes remain in the buffer, so block[536] is the first byte that comes straight from the
  // file. The ReadByte that follows shows that buffer and file position agree again afterwards.
  file.ReadIndex = 65000;
  std::vector<std::uint8_t> block(20000);
  ASSERT_EQ(file.ReadDirect(block.data(), 20000), 20000);
  EXPECT_EQ(block[0], 65000 % 251);
  EXPECT_EQ(block[536], 65536 % 251);
  EXPECT_EQ(block[19999], 84999 % 251);
  EXPECT_EQ(file.Position(), 85000);
  EXPECT_EQ(file.ReadByte(), 85000 % 251);
  EXPECT_EQ(file.ReadDirect(block.data(), 20000), 100000 - 85001);  // the file ends first
}

TEST(BufferedFile, SetBufferSize) {
  TTempDir dir;
  TBufferedFile file(CountingFile(dir, 300000));
  file.SetBufferSize(1000);
  EXPECT_EQ(file.BufferSize, 65536);

  // Growing drops the 1,000 consumed bytes: 65536 - 1000 = 64,536 stay, now from index 0, and
  // Position() does not move.
  file.FillBuffer(1);
  file.ReadIndex = 1000;
  file.SetBufferSize(200000);
  EXPECT_EQ(file.BufferSize, 200000);
  EXPECT_EQ(file.ReadIndex, 0);
  EXPECT_EQ(file.LastIndex, 65535 - 1000);
  EXPECT_EQ(file.Buffer[0], 1000 % 251);
  EXPECT_EQ(file.Position(), 1000);

  file.FillBuffer(200000);
  ASSERT_EQ(file.LastIndex, 199999);
  file.ReadIndex = 100000;
  file.SetBufferSize(70000);  // the 100,000 unread bytes would not fit
  EXPECT_EQ(file.BufferSize, 200000);
  EXPECT_EQ(file.ReadIndex, 100000);
}

// A stretch of an open file reads as a whole file of its own: offset 0 is the stretch's first
// byte, and no byte after its end is ever delivered, whatever the file holds there.
TEST(BufferedFile, AStretchReadsAsAFileOfItsOwn) {
  TTempDir dir;
  const std::string path = CountingFile(dir, 70000);
  // The stretch holds a pointer to this file, which is declared before the reader and so outlives
  // it. The stretch covers offsets 1000 to 66999, leaving 3,000 bytes of the file beyond its end.
  platform::TFile held = platform::OpenFile(platform::Utf8Path(path), platform::ReadOnly);
  ASSERT_TRUE(held.IsOpen());
  TBufferedFile file(TFileStretch{&held, 1000, 66000});
  EXPECT_EQ(file.FileSize(), 66000);
  file.FillBuffer(10);
  EXPECT_EQ(file.LastIndex, 65535);
  EXPECT_EQ(file.Buffer[0], 1000 % 251);
  file.ReadIndex = 65536;
  EXPECT_EQ(file.ReadByte(), (1000 + 65536) % 251) << "the refill continues inside the stretch";
  file.Seek(-1);
  EXPECT_EQ(file.Position(), 65999);
  EXPECT_EQ(file.ReadByte(), (1000 + 65999) % 251);
  EXPECT_THROW(file.ReadByte(), StreamError) << "the stretch ends where the file goes on";
  std::vector<std::uint8_t> all(70000);
  file.Seek(1);
  EXPECT_EQ(file.ReadDirect(all.data(), 70000), 65999) << "from offset 1 to the stretch's end";
  EXPECT_EQ(all[65998], (1000 + 65999) % 251);
}

}  // namespace
}  // namespace tarvex
