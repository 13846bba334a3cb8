#include "packs/pack_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>

#include "pack_testbed.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_zip_reader.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;
using Step = TPackFileStep;

const std::vector<std::uint8_t> OldPack = BytesOf("an old pack, kept whole");

// Large enough that the zip writer writes DATA in several pieces.
std::vector<TNewEntry> Entries() {
  return {{"A.BMP", SampleBytes(150000, 1)}, {"B.STR", BytesOf("text")}};
}

// A folder with an archive and, if asked, an old pack of the name the build writes.
class PackFileBed {
 public:
  explicit PackFileBed(bool oldPack) : oldPack_(oldPack) {
    bed.OpenArchive(Entries());
    if (oldPack_) WriteFileBytes(pack, OldPack);
    // The payload a complete pack of entries 0 and 1 carries.
    payload = [&] {
      TPackTestbed other;
      other.OpenArchive(Entries());
      other.BuildPack({0, 1}, other.dir.file("X.QVK"));
      TByteBuffer out;
      EXPECT_EQ(ExtractZipEntry(other.dir.file("X.QVK"), DataEntryName, TestPassword, out, nullptr),
                TZipReadResult::Extracted);
      return out;
    }();
  }

  TPackCommandResult Build() {
    bed.frontEnd.saveFiles.push_back(pack);
    return SaveUpdatePack(bed.state, bed.frontEnd, bed.progress, {0, 1}, TestPassword,
                          DefaultHomePageUrl);
  }

  // The pack of that name is the old one, whole, or a complete new one.
  void ExpectOldOrCompletePack(const std::string& when) const {
    if (!FileExists(pack)) {
      EXPECT_FALSE(oldPack_) << when << ": the old pack is gone";
      return;
    }
    const auto bytes = ReadFileBytes(pack);
    if (oldPack_ && bytes == OldPack) return;
    TByteBuffer out;
    EXPECT_EQ(ExtractZipEntry(pack, DataEntryName, TestPassword, out, nullptr),
              TZipReadResult::Extracted)
        << when;
    EXPECT_EQ(out, payload) << when;
  }

  std::set<std::string> Names() const {
    const auto names = bed.FolderNames();
    return {names.begin(), names.end()};
  }

  TPackTestbed bed;
  const std::string pack = bed.dir.file("P.QVK");
  const std::string leftover = ".P.QVK.tmp";
  TByteBuffer payload;

 private:
  bool oldPack_;
};

struct TKillCase {
  const char* what;
  bool oldPack;
  bool unnamedFiles;
};

// The case's name, not a dump of its bytes, in the test's name.
void PrintTo(const TKillCase& c, std::ostream* out) {
  *out << c.what;
}

class PackBuildKilled : public ::testing::TestWithParam<TKillCase> {
 protected:
  void TearDown() override { SetPackFileFaultForTesting(nullptr); }
};

// Kills a build at each step of writing the pack file in turn, in a child process: afterwards
// the folder holds the archive, the old pack or a complete new one, and at most the pack's own
// temporary name, which the next build removes.
TEST_P(PackBuildKilled, AtEveryStepLeavesNothingTheNextBuildKeeps) {
  const TKillCase& c = GetParam();
  PackFileBed files(c.oldPack);
  int kills = 0;
  std::set<Step> stepsSeen;
  for (int killAt = 1;; ++killAt) {
    ASSERT_LT(killAt, 1000) << "the build never ends";
    int steps[2];
    ASSERT_EQ(::pipe(steps), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(steps[0]);
      int count = 0;
      SetPackFileFaultForTesting([&](Step step) {
        const auto byte = static_cast<std::uint8_t>(step);
        if (::write(steps[1], &byte, 1) != 1) ::_exit(3);
        if (++count == killAt) ::raise(SIGKILL);
        if (!c.unnamedFiles && step == Step::CreateUnnamed) return EOPNOTSUPP;
        return 0;
      });
      ::_exit(files.Build() == TPackCommandResult::Done ? 0 : 2);
    }
    ::close(steps[1]);
    std::vector<std::uint8_t> seen;
    std::uint8_t byte = 0;
    while (::read(steps[0], &byte, 1) == 1) seen.push_back(byte);
    ::close(steps[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
      EXPECT_EQ(files.Names(), (std::set<std::string>{"P.QVK", "WAR.DIR"})) << c.what;
      files.ExpectOldOrCompletePack("after the whole build");
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(killAt)) << c.what;
    ++kills;
    const Step killedAt = static_cast<Step>(seen.back());
    for (auto s : seen) stepsSeen.insert(static_cast<Step>(s));
    const std::string when = std::string(c.what) + ", killed at step " + std::to_string(killAt);

    std::set<std::string> left = files.Names();
    if (left.erase(files.leftover) == 1) {
      // With unnamed files a name appears only between the link and the rename over the old pack.
      EXPECT_TRUE(!c.unnamedFiles || (c.oldPack && killedAt == Step::Rename)) << when;
    }
    left.insert("P.QVK");  // present or not, as ExpectOldOrCompletePack allows
    EXPECT_EQ(left, (std::set<std::string>{"P.QVK", "WAR.DIR"})) << when;
    files.ExpectOldOrCompletePack(when);

    SetPackFileFaultForTesting(nullptr);
    ASSERT_EQ(files.Build(), TPackCommandResult::Done) << when;
    EXPECT_EQ(files.Names(), (std::set<std::string>{"P.QVK", "WAR.DIR"})) << when;
    files.ExpectOldOrCompletePack(when + ", then built again");
    if (c.oldPack) {
      WriteFileBytes(files.pack, OldPack);
    } else {
      std::filesystem::remove(files.pack);
    }
  }
  EXPECT_GT(kills, 5) << c.what;
  EXPECT_EQ(stepsSeen.count(Step::CreateNamed), c.unnamedFiles ? 0u : 1u) << c.what;
  EXPECT_EQ(stepsSeen.count(Step::Link), c.unnamedFiles ? 1u : 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackBuildKilled,
    ::testing::Values(TKillCase{"new pack", false, true}, TKillCase{"over an old pack", true, true},
                      TKillCase{"new pack, no unnamed files", false, false},
                      TKillCase{"over an old pack, no unnamed files", true, false}),
    TNameByWhat());

struct TFaultCase {
  const char* what;
  Step step;  // the first of these fails
  int error;
  bool unnamedFiles;
  const char* failure;  // the error's text after "Cannot create file PACK"; null: built
};

// The case's name, not a dump of its bytes, in the test's name.
void PrintTo(const TFaultCase& c, std::ostream* out) {
  *out << c.what;
}

class PackBuildFails : public ::testing::TestWithParam<TFaultCase> {
 protected:
  void TearDown() override { SetPackFileFaultForTesting(nullptr); }
};

// A failing step ends the build with an error that says what happened, with the old pack whole
// and nothing else left; once the pack is in place, a failure is no failure of the build.
TEST_P(PackBuildFails, SaysWhatHappenedAndLeavesTheOldPack) {
  const TFaultCase& c = GetParam();
  for (const bool oldPack : {false, true}) {
    const std::string when = std::string(c.what) + (oldPack ? ", over an old pack" : "");
    PackFileBed files(oldPack);
    bool failed = false;
    SetPackFileFaultForTesting([&](Step step) {
      if (!c.unnamedFiles && step == Step::CreateUnnamed) return EOPNOTSUPP;
      if (step != c.step || failed) return 0;
      failed = true;
      return c.error;
    });
    if (c.failure == nullptr) {
      EXPECT_EQ(files.Build(), TPackCommandResult::Done) << when;
      EXPECT_EQ(files.Names(), (std::set<std::string>{"P.QVK", "WAR.DIR"})) << when;
      const TByteBuffer old = oldPack ? OldPack : TByteBuffer();
      EXPECT_NE(ReadFileBytes(files.pack), old) << when;
      files.ExpectOldOrCompletePack(when);
    } else {
      try {
        files.Build();
        ADD_FAILURE() << when << ": no error";
      } catch (const StreamError& error) {
        EXPECT_EQ(error.what(), "Cannot create file " + files.pack + c.failure) << when;
      }
      EXPECT_EQ(files.bed.frontEnd.status(), PackFailedText) << when;
      const std::set<std::string> before =
          oldPack ? std::set<std::string>{"P.QVK", "WAR.DIR"} : std::set<std::string>{"WAR.DIR"};
      EXPECT_EQ(files.Names(), before) << when;
      if (oldPack) {
        EXPECT_EQ(ReadFileBytes(files.pack), OldPack) << when;
      }
    }
    EXPECT_TRUE(failed) << when;
    SetPackFileFaultForTesting(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackBuildFails,
    ::testing::Values(
        TFaultCase{"no unnamed files", Step::CreateUnnamed, EOPNOTSUPP, true, nullptr},
        TFaultCase{"unnamed file refused", Step::CreateUnnamed, EACCES, true,
                   ": Failure to create temporary file: Permission denied"},
        TFaultCase{"named file refused", Step::CreateNamed, EACCES, false,
                   ": Failure to create temporary file: Permission denied"},
        TFaultCase{"disk full", Step::Write, ENOSPC, true,
                   ": Write error: No space left on device"},
        TFaultCase{"disk full, named file", Step::Write, ENOSPC, false,
                   ": Write error: No space left on device"},
        TFaultCase{"sync fails", Step::SyncFile, EIO, true, ": cannot sync it: input/output error"},
        TFaultCase{"link fails", Step::Link, EIO, true, ": cannot link it in: input/output error"},
        TFaultCase{"rename fails", Step::Rename, EIO, false,
                   ": cannot move it in place: input/output error"}),
    TNameByWhat());

TEST(PackBuild, AFailedFolderSyncAfterTheRenameSaysThePackIsInPlace) {
  PackFileBed files(true);
  SetPackFileFaultForTesting([](Step step) { return step == Step::SyncFolder ? EIO : 0; });
  EXPECT_EQ(files.Build(), TPackCommandResult::Done);
  SetPackFileFaultForTesting(nullptr);
  EXPECT_EQ(files.bed.frontEnd.status(),
            "Update Pack CREATED! - " + files.pack +
                " (but syncing its folder failed: Input/output error; the pack may be lost if "
                "the system stops now)");
  files.ExpectOldOrCompletePack("folder sync failed");
  EXPECT_NE(ReadFileBytes(files.pack), OldPack);
}

TEST(PackBuild, RemovesWhatAnEarlierBuildOfThatPackLeft) {
  PackFileBed files(false);
  WriteFileBytes(files.bed.dir.file(files.leftover), BytesOf("left by a killed build"));
  WriteFileBytes(files.bed.dir.file(".OTHER.QVK.tmp"), BytesOf("another pack's"));
  ASSERT_EQ(files.Build(), TPackCommandResult::Done);
  EXPECT_EQ(files.Names(), (std::set<std::string>{".OTHER.QVK.tmp", "P.QVK", "WAR.DIR"}));
}

// Only a regular file or nothing is replaced by a pack: a FIFO is not waited on, a link, a folder
// or a device is not replaced by a plain file, and an old pack keeps its permissions.
TEST(PackBuild, OnlyAFileIsReplacedAndItKeepsItsPermissions) {
  PackFileBed files(true);
  ASSERT_EQ(::chmod(files.pack.c_str(), 0600), 0);
  ASSERT_EQ(files.Build(), TPackCommandResult::Done);
  struct stat info {};
  ASSERT_EQ(::stat(files.pack.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  const std::string notRegular = ": it is not a regular file (a device, a FIFO or a socket)";
  struct TCase {
    std::string name;
    std::string why;
  };
  std::vector<TCase> cases = {{"FIFO.QVK", notRegular},
                              {"LINK.QVK", ": it is a symbolic link"},
                              {"DIR.QVK", ": it is a folder"}};
  ASSERT_EQ(::mkfifo(files.bed.dir.file("FIFO.QVK").c_str(), 0600), 0);
  std::filesystem::create_symlink(files.bed.dir.file("ELSEWHERE"), files.bed.dir.file("LINK.QVK"));
  std::filesystem::create_directory(files.bed.dir.file("DIR.QVK"));
  if (::geteuid() == 0) {
    // A private device node, the same device as /dev/full.
    ASSERT_EQ(::mknod(files.bed.dir.file("DEVICE.QVK").c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    cases.push_back({"DEVICE.QVK", notRegular});
  }
  for (const auto& c : cases) {
    const std::string target = files.bed.dir.file(c.name);
    files.bed.frontEnd.saveFiles.push_back(target);
    try {
      SaveUpdatePack(files.bed.state, files.bed.frontEnd, files.bed.progress, {0, 1}, TestPassword,
                     DefaultHomePageUrl);
      ADD_FAILURE() << c.name;
    } catch (const StreamError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file " + target + c.why);
    }
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode)) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(files.bed.dir.file("ELSEWHERE")));
}

}  // namespace
}  // namespace tarvex
