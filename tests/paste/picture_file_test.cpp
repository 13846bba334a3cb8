/*
 * Checks that a paste turns down pictures that are small on disk but would take far more memory
 * once decoded. The fixture writes two such PNG files, one with an impossible chunk length and one
 * with many highly compressible pixels. The tests ask the picture reader directly, then run the
 * paste command in this process for its exit code and error text, and in a forked child for its
 * memory peak.
 */
#include "paste/picture_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <sstream>

#include "cli/cli.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Appends v with the highest byte first, the order PNG uses for lengths and sizes: 13 becomes 0,
// 0, 0, 13.
void Put32(TBytes& bytes, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(v >> shift));
}

// A 42-byte PNG: the signature, a 1 x 1 header, and a text chunk that claims 1.7 GB.
TBytes PngWithHugeTextChunk() {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Put32(png, 13);
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  Put32(png, 1);
  Put32(png, 1);
  png.insert(png.end(), {8, 2, 0, 0, 0});
  Put32(png, 0x907753DE);  // the header's CRC
  Put32(png, 0x66666666);
  // This chunk starts at 8 + 4 + 4 + 13 + 4 = 33, the offset the test expects in the message. One
  // data byte stands against the 0x66666666 = 1717986918 that are claimed.
  png.insert(png.end(), {'t', 'E', 'X', 't', 'a'});
  return png;
}

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    huge = dir.file("huge.png");
    testing::WriteFileBytes(huge, PngWithHugeTextChunk());
    // 1 bit per pixel in the file, 80 MB once the paste has it in 32 bits.
    QImage mono(5000, 4000, QImage::Format_Mono);
    // One value everywhere lets deflate shrink the 2.5 MB of packed bits below the 1 MiB asserted
    // further down.
    mono.fill(1);
    wide = dir.file("wide.png");
    ASSERT_TRUE(mono.save(QString::fromStdString(wide), "PNG"));
    ASSERT_LT(testing::ReadFileBytes(wide).size(), std::size_t{1} << 20);
  }

  int Paste(const std::string& picture, std::string* error = nullptr) {
    QImage shown(32, 16, QImage::Format_RGB32);
    shown.fill(qRgb(10, 20, 30));
    const std::string archive = dir.file("WAR.DIR");
    testing::WriteArchive(archive, {{"A.BMP", EncodeBmp8(ReduceToOptimizedPalette(shown))}});
    std::ostringstream out;
    std::ostringstream err;
    const int code = cli::RunTarvex({"paste", archive, "0", picture, "--yes"}, out, err);
    if (error != nullptr) *error = err.str();
    return code;
  }

  // The peak resident memory, in KiB, of a child process that pastes `picture`.
  long PeakOfPasteInChild(const std::string& picture) {
    const pid_t child = ::fork();
    // _exit leaves without atexit handlers and without a second flush of stdio buffers copied from
    // the parent.
    if (child == 0) ::_exit(Paste(picture));
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone; getrusage would give the largest of the children
    // waited for so far. A failed wait yields -1, which the caller's check for a peak above 0
    // reports.
    if (::wait4(child, &status, 0, &usage) != child) return -1;
    return usage.ru_maxrss;
  }

  testing::TTempDir dir;
  std::string huge;
  std::string wide;
};

TEST_F(PictureFileTest, APngChunkLongerThanTheFileIsRefusedBeforeDecoding) {
  EXPECT_EQ(PngChunkOverrun(huge),
            "its tEXt chunk at offset 33 claims 1717986918 bytes, more than the file holds");
  const TPictureFile file = ReadPastePicture(huge);
  EXPECT_TRUE(file.picture.isNull());
  EXPECT_EQ(file.error, "the PNG is damaged: " + PngChunkOverrun(huge));
  std::string error;
  EXPECT_EQ(Paste(huge, &error), 1);
  EXPECT_NE(error.find("claims 1717986918 bytes"), std::string::npos) << error;
}

TEST_F(PictureFileTest, APictureTooLargeForAPasteIsRefused) {
  const TPictureFile file = ReadPastePicture(wide);
  EXPECT_TRUE(file.picture.isNull());
  EXPECT_EQ(file.error, "the picture is 5000 x 4000 pixels; a paste reads at most 64 MB of them");
  std::string error;
  EXPECT_EQ(Paste(wide, &error), 1);
  EXPECT_NE(error.find("at most 64 MB"), std::string::npos) << error;
}

TEST_F(PictureFileTest, IntactPicturesAreRead) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(1, 2, 3));
  const std::string path = dir.file("fine.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  EXPECT_EQ(PngChunkOverrun(path), "");
  const TPictureFile file = ReadPastePicture(path);
  EXPECT_EQ(file.error, "");
  // The decoder may choose another pixel format, so both sides are compared as RGB32.
  EXPECT_EQ(file.picture.convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_EQ(PngChunkOverrun(dir.file("missing.png")), "");
}

TEST_F(PictureFileTest, SmallFilesPasteWithBoundedMemory) {
  for (const std::string& picture : {huge, wide}) {
    const long peakKiB = PeakOfPasteInChild(picture);
    ASSERT_GT(peakKiB, 0) << picture;
    EXPECT_LT(peakKiB, 300 * 1024) << picture;
  }
}

}  // namespace
}  // namespace tarvex
