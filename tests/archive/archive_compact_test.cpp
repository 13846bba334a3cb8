#include "archive/archive_compact.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <map>

#include "archive/archive_check.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "support/fault_points.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using faults::TFault;
using testing::BytesOf;
using testing::ReadFileBytes;
using testing::TFakeFrontEnd;
using testing::TTempDir;

struct TOpened {
  explicit TOpened(const std::string& path)
      : state(std::filesystem::path(path).parent_path().string()) {
    OpenWarDIR(state, frontEnd, path, TOpenMode::ReadOnly);
    EXPECT_TRUE(state.WarStream) << frontEnd.status();
  }
  std::vector<std::uint8_t> Entry(std::int32_t index) {
    ReadEntry(state, index);
    return state.EntryBuffer;
  }
  TVarConst state;
  TFakeFrontEnd frontEnd;
};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CompactTest : public ::testing::Test {
 protected:
  // Entry 1 grew twice, leaving its old bytes behind; entry 3 is entry 0's twin; entry 2 is empty.
  void SetUp() override {
    testing::WriteArchive(archive, {{"A.BMP", BytesOf("aaaa")},
                                    {"B.TXT", BytesOf("bb")},
                                    {"EMPTY.DAT", {}},
                                    {"TWIN.BMP", BytesOf("aaaa")}});
    TVarConst state(dir.path());
    TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, archive);
    state.WarEntries[3].Offset = state.WarEntries[0].Offset;
    state.EntryBuffer = BytesOf("bbbbbb");
    ASSERT_TRUE(UpdateWARfromStream(state, frontEnd, 1));
    state.EntryBuffer = BytesOf("bbbbbbbbbb");
    ASSERT_TRUE(UpdateWARfromStream(state, frontEnd, 1));
    // The twin is made in the file too: the record as a writer of such archives leaves it.
    const auto twin = state.WarEntries[3].ToBytes();
    state.WarStream->WriteAt(3 * WarRecordSize, twin);
  }

  TTempDir dir;
  TTempDir out;
  const std::string archive = dir.file("WARCOMP.DIR");
  const std::string copy = out.file("NEW.DIR");
};

TEST_F(CompactTest, KeepsRecordsBytesAndTwinsAndDropsTheRest) {
  const auto before = ReadFileBytes(archive);
  TCompactResult result;
  {
    TOpened old(archive);
    ASSERT_EQ(old.state.EntryCount, 4);
    EXPECT_FALSE(CheckArchiveLayout(old.state).empty());
    result = CompactArchive(old.state, copy);
  }
  EXPECT_EQ(ReadFileBytes(archive), before) << "the archive itself changed";
  EXPECT_EQ(result.sizeBefore, static_cast<std::int64_t>(before.size()));
  // Five records, then "aaaa" once, nothing for the empty entry, ten b.
  EXPECT_EQ(result.sizeAfter, 5 * 48 + 4 + 10);
  EXPECT_EQ(static_cast<std::int64_t>(ReadFileBytes(copy).size()), result.sizeAfter);

  TOpened old(archive);
  TOpened fresh(copy);
  ASSERT_EQ(fresh.state.EntryCount, old.state.EntryCount);
  EXPECT_TRUE(CheckArchiveLayout(fresh.state).size() == 1) << "only the twins are left to report";
  for (std::int32_t i = 0; i < old.state.EntryCount; ++i) {
    const TWarDirEntry a = testing::RecordInFile(archive, i);
    TWarDirEntry b = testing::RecordInFile(copy, i);
    EXPECT_EQ(b.Name, a.Name) << i;
    EXPECT_EQ(b.Size, a.Size) << i;
    EXPECT_EQ(b.TextFlag, a.TextFlag) << i;
    EXPECT_EQ(b.Reserved, a.Reserved) << i;
    EXPECT_EQ(fresh.Entry(i), old.Entry(i)) << i;
  }
  EXPECT_EQ(testing::RecordInFile(copy, 3).Offset, testing::RecordInFile(copy, 0).Offset);
  EXPECT_EQ(testing::RecordInFile(copy, 1).Offset, 5 * 48 + 4);
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"NEW.DIR"});
}

TEST_F(CompactTest, RefusesTheArchiveItselfAndACopyHeldOpen) {
  testing::WriteFileBytes(copy, BytesOf("old copy"));
  const std::string link = dir.file("LINK.DIR");
  std::filesystem::create_hard_link(archive, link);
  const auto before = ReadFileBytes(archive);
  TOpened old(archive);
  for (const std::string& target : {archive, dir.path() + "/./WARCOMP.DIR", link}) {
    EXPECT_THROW(CompactArchive(old.state, target), StreamError) << target;
  }
  {
    const auto held = TWarFile::OpenExclusive(copy);
    EXPECT_THROW(CompactArchive(old.state, copy), StreamError);
  }
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_EQ(ReadFileBytes(copy), BytesOf("old copy"));
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::string>{"NEW.DIR"});
}

TEST_F(CompactTest, RefusesAnEntryOutsideTheFile) {
  TOpened old(archive);
  old.state.WarEntries[1].Size = 1 << 20;
  EXPECT_THROW(CompactArchive(old.state, copy), StreamError);
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

#ifndef _WIN32
// What is at the copy's name decides nothing but a refusal: a FIFO is not waited on, a link
// or a device is not replaced by a plain file, and the copy is as private as the archive.
TEST_F(CompactTest, OnlyAFileOrNothingIsReplacedAndTheCopyKeepsTheArchivesMode) {
  ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
  TOpened old(archive);
  ASSERT_EQ(::mkfifo(out.file("FIFO").c_str(), 0600), 0);
  std::filesystem::create_symlink(out.file("ELSEWHERE"), out.file("LINK"));
  std::vector<std::string> refused = {"FIFO", "LINK"};
  if (::geteuid() == 0) {
    // A private device node, the same device as /dev/full.
    ASSERT_EQ(::mknod(out.file("DEVICE").c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    refused.push_back("DEVICE");
  }
  for (const std::string& name : refused) {
    try {
      CompactArchive(old.state, out.file(name));
      ADD_FAILURE() << name;
    } catch (const StreamError& error) {
      EXPECT_EQ(error.Text(), "Cannot create file " + out.file(name)) << error.what();
    }
    struct stat info {};
    ASSERT_EQ(::lstat(out.file(name).c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode)) << name;
  }
  CompactArchive(old.state, copy);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}
#endif

// A file of no entries has nothing to compact; its copy would be no smaller.
TEST_F(CompactTest, RefusesAFileWithoutEntries) {
  for (const std::size_t size : {std::size_t{0}, WarRecordSize}) {
    const std::string empty = dir.file("WAREMPTY.DIR");
    // A record whose Size lies past the end of the file: no entry.
    std::vector<std::uint8_t> bytes(size, 0);
    if (size == WarRecordSize) {
      std::fill(bytes.begin() + 36, bytes.begin() + 39, 0xFF);
      bytes[39] = 0x7F;
    }
    testing::WriteFileBytes(empty, bytes);
    TOpened old(empty);
    ASSERT_EQ(old.state.EntryCount, 0);
    try {
      CompactArchive(old.state, copy);
      ADD_FAILURE() << size;
    } catch (const StreamError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot create file " + copy + ": the archive holds no entries");
    }
    EXPECT_TRUE(FilesIn(out.path()).empty());
  }
}

// A failure or a crash at any write or sync leaves the copy's name holding the old file or the
// whole new one, and a run that reports success has left the new one.
TEST_F(CompactTest, AFaultAnywhereLeavesTheOldCopyOrTheWholeNewOne) {
  const std::vector<std::uint8_t> oldCopy = BytesOf("old copy");
  testing::WriteFileBytes(copy, oldCopy);
  TOpened old(archive);
  faults::Disarm();
  CompactArchive(old.state, copy);
  const std::uint64_t points = faults::PointsPassed();
  const auto fresh = ReadFileBytes(copy);
  ASSERT_GE(points, 4u);
  const auto run = [&] {
    try {
      CompactArchive(old.state, copy);
      return true;
    } catch (const StreamError&) {
      return false;
    }
  };
  for (std::uint64_t step = 1; step <= points; ++step) {
#ifdef _WIN32
    // A kill needs a child process that runs on from here, which only fork makes.
    const TFault faultKinds[] = {TFault::FailOnce, TFault::FailFromHere};
#else
    const TFault faultKinds[] = {TFault::FailOnce, TFault::FailFromHere, TFault::Kill};
#endif
    for (const TFault fault : faultKinds) {
      SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at point " + std::to_string(step));
      testing::WriteFileBytes(copy, oldCopy);
      std::optional<bool> reported;
      if (fault == TFault::Kill) {
#ifndef _WIN32
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          faults::Arm(step, fault);
          run();
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
#endif
      } else {
        faults::Arm(step, fault);
        reported = run();
        faults::Disarm();
      }
      const auto after = ReadFileBytes(copy);
      EXPECT_TRUE(after == oldCopy || after == fresh) << "the copy is torn";
      if (reported.value_or(false)) {
        EXPECT_EQ(after, fresh);
      }
      // Only a crash may leave its temporary file; a failure takes it away.
      for (const std::string& name : FilesIn(out.path())) {
        if (name != "NEW.DIR" && fault == TFault::Kill) {
          std::filesystem::remove(out.file(name));
        } else {
          EXPECT_EQ(name, "NEW.DIR");
        }
      }
    }
  }
  faults::Disarm();
}

}  // namespace
}  // namespace tarvex
