/*
 * Exercises the platform layer and the file helpers built on it against the real system: file
 * contents, names, replacing and removing, folders, time, signals and memory pages. Tests that
 * touch files work in a temporary folder of their own, so they share no state and can run in any
 * order. Where Windows and POSIX differ, the expectation is chosen by _WIN32. Many checks write
 * through one route and read through another, so that two matching mistakes cannot cancel out.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ReadFileBytes;
using testing::TTempDir;
using testing::WriteFileBytes;

// Every byte value, with the ones a text mode would change (line feed, carriage return, the
// end-of-file mark 0x1A) at the start, the end and side by side.
std::vector<std::uint8_t> TrickyBytes() {
  // Windows text mode would write 0x0A as 0x0D 0x0A, read that pair back as 0x0A, and stop reading
  // at 0x1A. The result is 8 + 256 + 4 = 268 bytes, so a changed length shows as well as a changed
  // value.
  std::vector<std::uint8_t> bytes = {0x0A, 0x1A, 0x0D, 0x0A, 0x0A, 0x0D, 0x1A, 0x00};
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.insert(bytes.end(), {0x1A, 0x0D, 0x0A, 0x0A});
  return bytes;
}

TEST(BinaryFilesTest, EveryWayOfWritingAndReadingKeepsEachByte) {
  TTempDir dir;
  const std::vector<std::uint8_t> bytes = TrickyBytes();
  const struct {
    const char* way;
    void (*write)(const std::string&, const std::vector<std::uint8_t>&);
    std::vector<std::uint8_t> (*read)(const std::string&);
  } ways[] = {
      {"whole file",
       [](const std::string& path, const std::vector<std::uint8_t>& in) {
         WriteWholeFile(path, in);
       },
       [](const std::string& path) {
         std::vector<std::uint8_t> out;
         ReadWholeFile(path, out);
         return out;
       }},
      {"private file",
       [](const std::string& path, const std::vector<std::uint8_t>& in) {
         WritePrivateFile(path, in);
       },
       [](const std::string& path) {
         std::vector<std::uint8_t> out;
         ReadPrivateFile(path, out);
         return out;
       }},
      {"positional",
       [](const std::string& path, const std::vector<std::uint8_t>& in) {
         platform::TFile file =
             platform::OpenFile(platform::Utf8Path(path), platform::WriteOnly | platform::Create);
         // ASSERT_TRUE returns from this lambda only, and needs it to return void. The test then
         // goes on, and the size and content checks below fail too.
         ASSERT_TRUE(file.IsOpen());
         ASSERT_TRUE(file.WriteAt(in.data(), in.size(), 0));
         ASSERT_TRUE(file.Close());
       },
       [](const std::string& path) {
         const platform::TFile file =
             platform::OpenFile(platform::Utf8Path(path), platform::ReadOnly);
         // The 16 spare bytes let a file that has grown show its extra contents; a buffer of the
         // exact size would hide them.
         std::vector<std::uint8_t> out(TrickyBytes().size() + 16);
         const auto got = file.ReadAt(out.data(), out.size(), 0);
         // A failed read leaves an empty vector, which the comparison in the loop reports. ASSERT
         // cannot be used here, as the lambda returns a value.
         out.resize(got.value_or(0));
         return out;
       }},
      {"test support streams", WriteFileBytes, ReadFileBytes},
  };
  for (const auto& way : ways) {
    const std::string path = dir.file(std::string(way.way) + ".bin");
    way.write(path, bytes);
    EXPECT_EQ(RegularFileSize(path), bytes.size()) << way.way;
    // Reading with the test helper first judges the writer by itself; the way's own reader
    // follows. A pair that changes bytes on writing and undoes it on reading would pass the second
    // check alone.
    EXPECT_EQ(ReadFileBytes(path), bytes) << way.way;
    EXPECT_EQ(way.read(path), bytes) << way.way;
  }
}

// The first name is split into two literals because an e right after \xB0 would be taken as a
// further hex digit of the escape. Each name also serves as the file's contents, so a mix-up
// between files would show.
TEST(PathsTest, NamesWithLettersBeyondAsciiReachTheSameFile) {
  TTempDir dir;
  // UTF-8, as our strings hold them: Latin, Cyrillic, Greek, Chinese.
  const std::string names[] = {
      "\xC3\x84rger \xC3\xB6\xC3\xB0"
      "e.DIR",
      "\xD0\xB0\xD1\x80\xD1\x85.DAT", "\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF.BMP",
      "\xE6\xA1\xA3\xE6\xA1\x88.STR"};
  for (const std::string& name : names) {
    const std::string path = dir.file(name);
    EXPECT_EQ(platform::Utf8Of(platform::Utf8Path(path)), path);
    WriteWholeFile(path, testing::BytesOf(name));
    EXPECT_TRUE(FileExists(path)) << name;
    EXPECT_EQ(RegularFileSize(path), name.size()) << name;
    std::vector<std::uint8_t> bytes;
    ReadWholeRegularFile(path, bytes, std::nullopt);
    EXPECT_EQ(bytes, testing::BytesOf(name)) << name;
    EXPECT_EQ(platform::Utf8Of(platform::Utf8Path(path).filename()), name);
    EXPECT_EQ(platform::RemoveFile(platform::Utf8Path(path)), 0) << name;
    EXPECT_FALSE(FileExists(path)) << name;
  }
}

TEST(ReplaceFileTest, PutsTheNewFileInPlaceOfAnOldOneOrOfNone) {
  TTempDir dir;
  const struct {
    const char* what;
    bool oldThere;
  } cases[] = {{"replaces an existing file", true}, {"makes a new name", false}};
  for (const auto& c : cases) {
    const std::string from = dir.file("new.tmp");
    const std::string to = dir.file("target.dat");
    // The cases share their file names, so the target left by the case before must go first, or
    // the second case would replace a file as well.
    platform::RemoveFile(platform::Utf8Path(to));
    // Longer than the new contents, so that a target written over without being cut would keep a
    // tail of the old text.
    if (c.oldThere) WriteFileBytes(to, testing::BytesOf("old contents, longer"));
    WriteFileBytes(from, testing::BytesOf("new"));
    EXPECT_EQ(platform::ReplaceFile(platform::Utf8Path(from), platform::Utf8Path(to)), 0) << c.what;
    EXPECT_EQ(ReadFileBytes(to), testing::BytesOf("new")) << c.what;
    EXPECT_FALSE(FileExists(from)) << c.what;
  }
  // The target is still there from the last case, so it is the missing source that makes this
  // fail.
  EXPECT_NE(platform::ReplaceFile(platform::Utf8Path(dir.file("missing")),
                                  platform::Utf8Path(dir.file("target.dat"))),
            0);
}

TEST(RemoveFileTest, AnOpenFilesNameIsFreeForANewFileAtOnce) {
  TTempDir dir;
  const std::string path = dir.file("held.tmp");
  WriteFileBytes(path, testing::BytesOf("first"));
  const platform::TFile first = platform::OpenFile(platform::Utf8Path(path), platform::ReadOnly);
  ASSERT_TRUE(first.IsOpen());
  EXPECT_EQ(platform::RemoveFile(platform::Utf8Path(path)), 0);
  // The second removal must find nothing, even though the first handle is still open.
  EXPECT_EQ(platform::RemoveFile(platform::Utf8Path(path)), ENOENT);
  platform::TFile second = platform::OpenFile(
      platform::Utf8Path(path), platform::ReadWrite | platform::Create | platform::MustCreate);
  ASSERT_TRUE(second.IsOpen());
  const std::uint8_t byte = 0x1A;
  // If the name still led to the removed file, this byte would land in it and the first handle
  // would read 0x1A followed by "irst" below.
  EXPECT_TRUE(second.WriteAt(&byte, 1, 0));
  std::uint8_t kept[5] = {};
  EXPECT_EQ(first.ReadAt(kept, sizeof kept, 0), 5u);  // the removed file's bytes stay readable
  EXPECT_EQ(std::string(kept, kept + 5), "first");
}

TEST(SystemFoldersTest, TheProgramTheTemporaryFolderAndItsFreeSpaceAreKnown) {
  const platform::TPath program = platform::ExecutablePath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(platform::StatusOf(program, true).kind, platform::TKind::Regular);
  const platform::TPath temporary = platform::TemporaryFolder();
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(platform::StatusOf(temporary, true).kind, platform::TKind::Folder);
  const std::optional<std::uint64_t> free = platform::FreeSpace(temporary);
  ASSERT_TRUE(free);
  // Needs at least one free byte on the volume of the temporary folder, so a full disk fails the
  // test.
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(platform::UserTag().empty());
  EXPECT_FALSE(platform::UserCacheBase().empty());
}

TEST(SystemFoldersTest, AFolderIsSyncedAndAUniqueFolderIsNew) {
  TTempDir dir;
  platform::TFile folder = platform::OpenFolder(platform::Utf8Path(dir.path()));
  ASSERT_TRUE(folder.IsOpen());
  EXPECT_TRUE(folder.Sync(true));
  // No file of that name has been made; the call has to work from the folder part of the path.
  EXPECT_TRUE(GuardedSyncFolderOf(dir.file("any name")));
  const std::string first = platform::MakeUniqueFolder(dir.file("u-"));
  const std::string second = platform::MakeUniqueFolder(dir.file("u-"));
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  // Shows that the folder was really made and that the call did more than find an unused name.
  EXPECT_EQ(platform::StatusOf(platform::Utf8Path(first), false).kind, platform::TKind::Folder);
  EXPECT_FALSE(platform::OpenFolder(platform::Utf8Path(dir.file("missing"))).IsOpen());
}

TEST(LocalTimeTest, BreaksDownAKnownMoment) {
  // 2001-09-09 01:46:40 UTC: whatever the time zone, the same year and a day one off at most.
  const std::tm local = platform::LocalTime(1000000000);
  // tm_year counts from 1900 and tm_mon from 0, so 101 and 8 mean September 2001.
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_mon, 8);
  // Twelve hours behind UTC it is still 13:46 on the 8th; fourteen hours ahead it is 15:46 on the
  // 9th.
  EXPECT_GE(local.tm_mday, 8);
  EXPECT_LE(local.tm_mday, 9);
}

TEST(ProcessTest, OursIsRunningAndTheInterruptHookStartsClear) {
  EXPECT_GT(platform::ProcessId(), 0);
  EXPECT_FALSE(platform::ProcessIsGone(platform::ProcessId()));
  {
    // The hook must exist before the signal is raised, since the default action of SIGINT would
    // end the test program.
    const platform::TInterruptHook hook;
    EXPECT_FALSE(platform::TInterruptHook::TakeInterrupt());
#ifndef _WIN32
    // Ctrl+C in a terminal; Windows sends it only to a console, which the tests have not.
    std::raise(SIGINT);
    // raise returns after the handler has run, so no waiting is needed. Taking the interrupt also
    // clears it, which the next line checks.
    EXPECT_TRUE(platform::TInterruptHook::TakeInterrupt());
    EXPECT_FALSE(platform::TInterruptHook::TakeInterrupt());
#endif
  }
}

TEST(PagesTest, MappedPagesAreZeroedAndWritable) {
  constexpr std::size_t bytes = std::size_t{4} << 20;
  auto* block = static_cast<std::uint8_t*>(platform::MapZeroedPages(bytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  // Looking at both ends shows that the whole 4 MiB is mapped; a block that is too short would
  // most likely fault here.
  EXPECT_EQ(block[bytes - 1], 0);
  block[bytes / 2] = 7;
  EXPECT_EQ(block[bytes / 2], 7);
  platform::UnmapPages(block, bytes);
}

// For Windows, trailing dots and spaces and forbidden characters each become an underscore, so "B.
// ." turns into "B___" with its length kept. Device names get an underscore in front, whatever
// their case or extension, and also with a space before the dot. COM0 and CONSOLE stay as they are
// because they merely resemble device names.
TEST(FileNamesTest, NamesTheSystemWouldChangeOrTakeForADeviceAreMadeSafe) {
  const struct {
    const char* name;
    const char* windows;  // POSIX keeps every name
  } cases[] = {
      {"PLAIN.DAT", "PLAIN.DAT"}, {"A.", "A_"},
      {"B. .", "B___"},           {"a<b>c", "a_b_c"},
      {"q?\"*|", "q____"},        {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},    {"Com3.BMP", "_Com3.BMP"},
      {"LPT9", "_LPT9"},          {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},     {"AUX .DAT", "_AUX .DAT"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    platform::MakeFileNameKept(name);
#ifdef _WIN32
    EXPECT_EQ(name, c.windows) << c.name;
#else
    EXPECT_EQ(name, c.name);
#endif
  }
}

}  // namespace
}  // namespace tarvex
