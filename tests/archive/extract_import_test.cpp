#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/folders.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/stream_failure.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ArchiveBytes;
using testing::BytesOf;
using testing::ReadFileBytes;
using testing::RecordInFile;
using testing::TFakeFrontEnd;
using testing::TTempDir;
using testing::WriteFileBytes;

// Windows lets nobody else open the archive while it is held, not even to tell it apart.
#ifdef _WIN32
constexpr const char* HeldArchiveReason = ": it is in use";
#else
constexpr const char* HeldArchiveReason = "";
#endif

class ExtractImportTest : public ::testing::Test {
 protected:
  void Open(const std::vector<TNewEntry>& entries) {
    path = dir.file("WAREX.DIR");
    testing::WriteArchive(path, entries);
    OpenWarDIR(state, ui, path);
    ASSERT_EQ(state.EntryCount, static_cast<std::int32_t>(entries.size()));
  }

  TTempDir dir;
  TTempDir out;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
  std::string path;
};

TEST_F(ExtractImportTest, SeveralEntriesGoBesideTheFirstUnderTheirOwnNames) {
  Open({{"A.BMP", BytesOf("aaa")},
        {"B.STR", BytesOf("bb")},
        {"C.DAT", {}},
        {"D.WAV", BytesOf("d")}});
  WriteFileBytes(out.file("C.DAT"), BytesOf("old file, replaced without asking"));
  ui.saveFiles.push_back(out.file("chosen.bin"));
  ExtractEntry(state, ui, {3, 0, 2});
  EXPECT_EQ(ui.proposedSaveNames, std::vector<std::string>{"A.BMP"});  // the dialog shows once
  EXPECT_EQ(ReadFileBytes(out.file("chosen.bin")), BytesOf("aaa"));
  EXPECT_EQ(ReadFileBytes(out.file("C.DAT")), std::vector<std::uint8_t>{});
  EXPECT_EQ(ReadFileBytes(out.file("D.WAV")), BytesOf("d"));
  ui.statuses.erase(ui.statuses.begin());  // the open's
  EXPECT_EQ(ui.statuses,
            (std::vector<std::string>{"A.BMP Saved to " + out.file("chosen.bin"),
                                      "C.DAT Saved to C.DAT", "D.WAV Saved to D.WAV"}));
}

TEST_F(ExtractImportTest, CancelledDialogExtractsNothing) {
  Open({{"A.BMP", BytesOf("aaa")}, {"B.STR", BytesOf("bb")}});
  ExtractEntry(state, ui, {0, 1});
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  EXPECT_TRUE(ui.statuses.size() == 1);  // only the open's status
}

TEST_F(ExtractImportTest, EntryNamesCannotLeaveTheChosenFolder) {
  Open({{"FIRST.DAT", BytesOf("1")},
        {"../../ESCAPE.DAT", BytesOf("2")},
        {"..", BytesOf("3")},
        {"/etc/ABS.DAT", BytesOf("4")},
        {"C:\\WIN\\X.DAT", BytesOf("5")},
        {"", BytesOf("6")},
        {"TAB\tNL\n.DAT", BytesOf("7")}});
  const std::string inner = out.file("inner");
  std::filesystem::create_directory(inner);
  ui.saveFiles.push_back(inner + "/first.dat");
  ExtractEntry(state, ui, {0, 1, 2, 3, 4, 5, 6});

  std::vector<std::string> written;
  for (const auto& item : std::filesystem::recursive_directory_iterator(out.path())) {
    written.push_back(std::filesystem::relative(item.path(), out.path()).generic_string());
  }
  std::sort(written.begin(), written.end());
#ifdef _WIN32
  // Windows would drop the dots at the end of "_..", and it would be "_".
  const char* const dotsName = "inner/___";
#else
  const char* const dotsName = "inner/_..";
#endif
  std::vector<std::string> expected = {
      "inner",  "inner/.._.._ESCAPE.DAT", "inner/C__WIN_X.DAT", "inner/TAB_NL_.DAT", "inner/_",
      dotsName, "inner/_etc_ABS.DAT",     "inner/first.dat"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(ReadFileBytes(inner + "/.._.._ESCAPE.DAT"), BytesOf("2"));
  EXPECT_EQ(ui.status(), "TAB\tNL\n.DAT Saved to TAB_NL_.DAT");
}

TEST_F(ExtractImportTest, EntryRunningPastTheEndIsNotWritten) {
  Open({{"A.DAT", BytesOf("aaa")}, {"B.DAT", BytesOf("bbb")}, {"C.DAT", BytesOf("c")}});
  state.WarEntries[1].Size = 1 << 20;
  ui.saveFiles.push_back(out.file("A.DAT"));
  EXPECT_THROW(ExtractEntry(state, ui, {0, 1, 2}), StreamError);
  EXPECT_TRUE(std::filesystem::exists(out.file("A.DAT")));
  EXPECT_FALSE(std::filesystem::exists(out.file("B.DAT")));
  EXPECT_FALSE(std::filesystem::exists(out.file("C.DAT")));
}

TEST_F(ExtractImportTest, ImportOffersFilesOfTheSameTypeAndWritesThem) {
  Open({{"A.BMP", BytesOf("aaaa")}, {"NOEXT", BytesOf("nn")}});
  WriteFileBytes(out.file("new.bmp"), BytesOf("zz"));
  ui.openFiles.push_back(out.file("new.bmp"));
  EXPECT_TRUE(ImportEntry(state, ui, 0, ImportSource::AskForFile));
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("zz"));

  EXPECT_FALSE(ImportEntry(state, ui, 1, ImportSource::AskForFile));  // cancelled
  EXPECT_EQ(ui.openFilters.back(), "Same Type Files|*");
  EXPECT_EQ(ui.openFilters[ui.openFilters.size() - 2], "Same Type Files|*.BMP");
  EXPECT_TRUE(state.EntryBuffer.empty());

  ui.openFiles.push_back(out.file("missing.bmp"));
  try {
    ImportEntry(state, ui, 0, ImportSource::AskForFile);
    FAIL();
  } catch (const StreamError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file " + out.file("missing.bmp") + ": no such file or directory");
  }
}

// A file's bytes go into the archive, and an entry's out of it, file to file: neither passes
// through EntryBuffer, so a large one is never held in memory.
TEST_F(ExtractImportTest, ImportAndExtractCopyFileToFileWithoutTheEntryBuffer) {
  Open({{"SMALL.BMP", BytesOf("abc")}, {"LAST.DAT", BytesOf("end")}});
  std::vector<std::uint8_t> large(3 << 20);
  for (std::size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  WriteFileBytes(out.file("large.bmp"), large);
  WriteFileBytes(out.file("short.bmp"), BytesOf("xy"));
  state.EntryBuffer = {};
  struct Case {
    const char* file;
    std::size_t entrySize;
  };
  for (const Case& c : {Case{"large.bmp", large.size()}, Case{"short.bmp", 2}}) {
    ui.openFiles.push_back(out.file(c.file));
    ASSERT_TRUE(ImportEntry(state, ui, 0, ImportSource::AskForFile)) << c.file;
    EXPECT_EQ(state.WarEntries[0].Size, static_cast<std::int32_t>(c.entrySize)) << c.file;
    EXPECT_EQ(state.EntryBuffer.capacity(), 0u) << c.file;
    ui.saveFiles.push_back(out.file(std::string("back-") + c.file));
    ExtractEntry(state, ui, {0});
    EXPECT_EQ(state.EntryBuffer.capacity(), 0u) << c.file;
    EXPECT_EQ(ReadFileBytes(out.file(std::string("back-") + c.file)),
              ReadFileBytes(out.file(c.file)))
        << c.file;
  }
  ReadEntry(state, 1);
  EXPECT_EQ(state.EntryBuffer, BytesOf("end"));
}

// A sparse file past 2 GiB, which POSIX makes at once.
#ifndef _WIN32
TEST_F(ExtractImportTest, ImportOfAFileTooLargeForAnArchiveIsRefused) {
  Open({{"A.BMP", BytesOf("aaaa")}});
  const std::string huge = out.file("huge.bmp");
  WriteFileBytes(huge, {});
  ASSERT_EQ(::truncate(huge.c_str(), MaxArchiveBytes + 1), 0);
  ui.openFiles.push_back(huge);
  EXPECT_FALSE(ImportEntry(state, ui, 0, ImportSource::AskForFile));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0],
            "Error: ERROR! " + huge + " is larger than 2.147.483.647 bytes\r\nImport Aborted!");
  EXPECT_TRUE(state.EntryBuffer.empty());
}
#endif  // _WIN32

TEST_F(ExtractImportTest, ImportFromTheWorkFileDeletesIt) {
  Open({{"T.STR", BytesOf("old text")}});
  WritePrivateFile(state.WorkFile, BytesOf("new"));
  EXPECT_TRUE(ImportEntry(state, ui, 0, ImportSource::WorkFile));
  EXPECT_FALSE(testing::WorkFileExists(state));
  EXPECT_TRUE(ui.openFilters.size() == 0);
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("new"));
}

// Links and FIFOs planted in the way, and modes: POSIX's.
#ifndef _WIN32
TEST_F(ExtractImportTest, WorkFileDoesNotFollowAPlantedLink) {
  Open({{"T.STR", BytesOf("entry bytes")}});
  const std::string victim = out.file("victim");
  WriteFileBytes(victim, BytesOf("precious"));
  ASSERT_EQ(::symlink(victim.c_str(), state.WorkFile.c_str()), 0);
  ReadEntryToWorkFile(state, 0);
  EXPECT_EQ(ReadFileBytes(victim), BytesOf("precious"));
  struct stat info {};
  ASSERT_EQ(::lstat(state.WorkFile.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileBytes(state.WorkFile), BytesOf("entry bytes"));

  // A link planted for the import is refused rather than read.
  ::unlink(state.WorkFile.c_str());
  ASSERT_EQ(::symlink(victim.c_str(), state.WorkFile.c_str()), 0);
  EXPECT_THROW(ImportEntry(state, ui, 0, ImportSource::WorkFile), StreamError);
  ReadEntry(state, 0);
  EXPECT_EQ(state.EntryBuffer, BytesOf("entry bytes"));
}
#endif  // _WIN32

using testing::FailureOf;

// Hard links: POSIX's.
#ifndef _WIN32
TEST_F(ExtractImportTest, TheOpenArchiveIsNeverAnExtractTarget) {
  Open({{"A.DAT", BytesOf("aaa")}, {"B.DAT", BytesOf("bbb")}});
  const auto archiveBytes = ArchiveBytes(state, path);
  std::filesystem::create_directory(dir.file("sub"));
  ASSERT_EQ(::link(path.c_str(), dir.file("HARD.DIR").c_str()), 0);
  // Every spelling of the open archive, the chosen target of the first entry.
  for (const std::string& spelling : {path, dir.path() + "/./WAREX.DIR",
                                      dir.path() + "/sub/../WAREX.DIR", dir.file("HARD.DIR")}) {
    ui.saveFiles.push_back(spelling);
    EXPECT_EQ(FailureOf([&] {
                ExtractEntry(state, ui, {0, 1});
              }),
              "Cannot create file " + spelling);
    EXPECT_EQ(ArchiveBytes(state, path), archiveBytes) << spelling;
  }
  ReadEntry(state, 1);
  EXPECT_EQ(state.EntryBuffer, BytesOf("bbb"));
}
#endif  // _WIN32

TEST_F(ExtractImportTest, ALaterEntryNamedLikeTheArchiveStopsTheExtract) {
  Open({{"A.DAT", BytesOf("aaa")}, {"WAREX.DIR", BytesOf("12345")}, {"C.DAT", BytesOf("c")}});
  const auto archiveBytes = ArchiveBytes(state, path);
  ui.saveFiles.push_back(dir.file("A.DAT"));
  EXPECT_EQ(FailureOf([&] {
              ExtractEntry(state, ui, {0, 1, 2});
            }),
            "Cannot create file " + dir.file("WAREX.DIR") + HeldArchiveReason);
  EXPECT_EQ(ArchiveBytes(state, path), archiveBytes);
  EXPECT_EQ(ReadFileBytes(dir.file("A.DAT")), BytesOf("aaa"));  // written before stays
  EXPECT_FALSE(std::filesystem::exists(dir.file("C.DAT")));
  EXPECT_EQ(ui.status(), "A.DAT Saved to " + dir.file("A.DAT"));
}

// A disk that fills up while an entry is extracted over the user's file leaves that file as it
// was, not emptied or cut short, and nothing beside it.
TEST_F(ExtractImportTest, AFullDiskLeavesTheFileThatWasToBeReplaced) {
  Open({{"BIG.DAT", std::vector<std::uint8_t>(81920, 0x42)}});
  const std::string users = out.file("BIG.DAT");
  const std::vector<std::uint8_t> own(50000, 0x17);
  WriteFileBytes(users, own);
  ui.saveFiles.push_back(users);
  faults::Arm(1, faults::TFault::FailFromHere);
  const std::string failure = FailureOf([&] { ExtractEntry(state, ui, {0}); });
  faults::Disarm();
  EXPECT_EQ(failure, "Cannot create file " + users + ": no space left on device");
  EXPECT_EQ(ReadFileBytes(users), own);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ExtractImportTest, ATargetHeldByAnotherOpenerIsNotReplaced) {
  Open({{"A.DAT", BytesOf("aaa")}, {"WARB.DIR", BytesOf("bbb")}});
  const std::string other = out.file("WARB.DIR");
  testing::WriteArchive(other, {{"X.DAT", BytesOf("x")}});
  const auto otherBytes = ReadFileBytes(other);
  auto holder = TWarFile::OpenExclusive(other);
  ui.saveFiles.push_back(out.file("A.DAT"));
  EXPECT_EQ(FailureOf([&] {
              ExtractEntry(state, ui, {0, 1});
            }),
            "Cannot create file " + other + ": it is in use");
  holder.reset();  // Windows lets no other reader in while it is held
  EXPECT_EQ(ReadFileBytes(other), otherBytes);
}

// Links and FIFOs planted in the way: POSIX's.
#ifndef _WIN32
TEST_F(ExtractImportTest, PlantedLinksAreRefusedAndTheOtherEntriesExtracted) {
  Open({{"A.DAT", BytesOf("aaa")},
        {"LINK.DAT", BytesOf("into the victim")},
        {"DANGLING.DAT", BytesOf("a new file elsewhere")},
        {"D.DAT", BytesOf("d")}});
  TTempDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  WriteFileBytes(victim, BytesOf("precious"));
  ASSERT_EQ(::symlink(victim.c_str(), out.file("LINK.DAT").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.file("made").c_str(), out.file("DANGLING.DAT").c_str()), 0);
  ui.saveFiles.push_back(out.file("A.DAT"));
  EXPECT_EQ(ExtractEntry(state, ui, {0, 1, 2, 3}), 2);
  EXPECT_EQ(ReadFileBytes(victim), BytesOf("precious"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("made")));
  EXPECT_EQ(ReadFileBytes(out.file("D.DAT")), BytesOf("d"));
  ui.statuses.erase(ui.statuses.begin());  // the open's
  EXPECT_EQ(
      ui.statuses,
      (std::vector<std::string>{
          "A.DAT Saved to " + out.file("A.DAT"), "LINK.DAT Not Saved: LINK.DAT is a symbolic link",
          "DANGLING.DAT Not Saved: DANGLING.DAT is a symbolic link", "D.DAT Saved to D.DAT"}));

  // The first target, chosen in the dialog, is not followed either.
  ui.saveFiles.push_back(out.file("LINK.DAT"));
  EXPECT_EQ(ExtractEntry(state, ui, {1}), 1);
  EXPECT_EQ(ReadFileBytes(victim), BytesOf("precious"));
  EXPECT_EQ(ui.status(), "LINK.DAT Not Saved: " + out.file("LINK.DAT") + " is a symbolic link");
}

TEST_F(ExtractImportTest, ImportTakesOnlyARegularFileOtherThanTheOpenArchive) {
  Open({{"A.DAT", BytesOf("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")}});
  const auto archiveBytes = ArchiveBytes(state, path);
  ASSERT_EQ(::link(path.c_str(), dir.file("HARD.DIR").c_str()), 0);
  ASSERT_EQ(::mkfifo(out.file("fifo").c_str(), 0600), 0);
  for (const std::string& source :
       {path, dir.path() + "/./WAREX.DIR", dir.file("HARD.DIR"), out.file("fifo")}) {
    ui.openFiles.push_back(source);
    EXPECT_EQ(FailureOf([&] { ImportEntry(state, ui, 0, ImportSource::AskForFile); }),
              "Cannot open file " + source +
                  (source == out.file("fifo") ? ": it is not a regular file" : ""));
    EXPECT_EQ(ArchiveBytes(state, path), archiveBytes) << source;
  }
}
#endif  // _WIN32

TEST(WorkFileNameTest, FormedOnceInTheTemporaryFolder) {
  EXPECT_EQ(TVarConst("/some/dir/").WorkFile, "/some/dir/~~Tarvex.$$$");
  EXPECT_EQ(TVarConst("/some/dir").WorkFile,
            std::string("/some/dir") + testing::Separator + "~~Tarvex.$$$");
}

// $XDG_RUNTIME_DIR and the user id: POSIX's.
#ifndef _WIN32
TEST(WorkFileNameTest, ByDefaultInAFolderOfTheUsersOwn) {
  TTempDir runtime;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(TVarConst().WorkFile, runtime.file("~~Tarvex.$$$"));
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(TVarConst().WorkFile,
            TempDirectory() + "tarvex-" + std::to_string(::geteuid()) + "/~~Tarvex.$$$");
  if (previous) ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
}
#endif  // _WIN32

}  // namespace
}  // namespace tarvex
