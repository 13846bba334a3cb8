/*
 * Checks how the file writers and readers treat locks, links, special files and the folder for
 * private work files. The replacing writers are run against a lock held in the same process, then
 * against targets that must not be followed, emptied or waited for. The work folder tests steer
 * the choice of folder through TMPDIR and XDG_RUNTIME_DIR, which the fixture sets up and puts
 * back. From the link tests on, the code is built for POSIX alone.
 */
#include "support/file_io.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/folders.h"
#include "support/stream_error.h"
#include "testsupport/stream_failure.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::ReadFileBytes;
using testing::TTempDir;
using testing::WriteFileBytes;

using testing::FailureOf;

// Another opener of ours, holding the file as the window holds its archive.
class THolder {
 public:
  // Takes the lock at once and keeps it for the object's lifetime. EXPECT is used because ASSERT
  // does not compile in a constructor.
  explicit THolder(const std::string& path)
      : file_(platform::OpenFile(path, platform::ReadWrite | platform::OthersNone)) {
    EXPECT_EQ(file_.TryLock(platform::TLock::Exclusive), platform::TLockResult::Locked);
  }
  const platform::TFile& file() const { return file_; }

 private:
  platform::TFile file_;
};

TEST(ReplacingWritersTest, RefuseAFileThatAnotherHolderHasLocked) {
  TTempDir dir;
  const std::string held = dir.file("WARHELD.DIR");
  const struct {
    const char* writer;
    std::function<void()> write;
  } writers[] = {
      {"WriteWholeFile", [&] { WriteWholeFile(held, BytesOf("x")); }},
      {"WriteWholeFileIn",
       [&] {
         // The second argument is the name shown in errors, not the folder that is opened.
         const TOpenFolder folder(dir.path(), held);
         WriteWholeFileIn(folder, "WARHELD.DIR", held, BytesOf("x"), std::nullopt);
       }},
      {"TReplaceLock", [&] { const TReplaceLock lock(held); }},
  };
  for (const auto& [writer, write] : writers) {
    // Put back for each writer, as the one before has left "x" in the file.
    WriteFileBytes(held, BytesOf("the held archive"));
    {
      // The inner block ends the hold before the file is read and the write is tried again.
      const THolder holder(held);
      EXPECT_EQ(FailureOf(write), "Cannot create file " + held + ": it is in use") << writer;
    }
    // Read once the holder lets go: Windows lets nobody else in while it holds the file.
    EXPECT_EQ(ReadFileBytes(held), BytesOf("the held archive")) << writer;
    // Once the holder lets go, the same write goes through.
    EXPECT_EQ(FailureOf(write), "no failure") << writer;
  }
  // Relies on TReplaceLock being the last row: the file still has what the loop wrote for it.
  EXPECT_EQ(ReadFileBytes(held), BytesOf("the held archive"));  // the lock alone writes nothing
  // Shorter than the old contents, so leftovers of those would show.
  WriteWholeFile(held, BytesOf("short"));
  EXPECT_EQ(ReadFileBytes(held), BytesOf("short"));
  EXPECT_EQ(FailureOf([&] { const TReplaceLock lock(dir.file("none yet")); }), "no failure");
}

// Links, FIFOs, modes and user ids: what these writers guard against on POSIX.
#ifndef _WIN32
TEST(ReplacingWritersTest, FolderWritesNeverFollowALinkNorEmptyTheRefusedFile) {
  TTempDir dir;
  TTempDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  WriteFileBytes(victim, BytesOf("precious"));
  ASSERT_EQ(::symlink(victim.c_str(), dir.file("LINK.DAT").c_str()), 0);
  // This link points to a file that does not exist; an open that follows it with permission to
  // create would make that file outside the folder.
  ASSERT_EQ(::symlink(elsewhere.file("made").c_str(), dir.file("DANGLING.DAT").c_str()), 0);
  const std::string archive = dir.file("WARX.DIR");
  WriteFileBytes(archive, BytesOf("archive"));
  // A second name for the same file. Comparing names would miss it, so the refusal has to go by
  // file id.
  ASSERT_EQ(::link(archive.c_str(), dir.file("HARD.DIR").c_str()), 0);
  const auto archiveId = FileIdOf(platform::OpenFile(archive, platform::ReadOnly));
  ASSERT_TRUE(archiveId);

  const TOpenFolder folder(dir.path(), dir.path());
  for (const char* name : {"LINK.DAT", "DANGLING.DAT"}) {
    // A link is reported through the return value, while the refused file further down raises an
    // error.
    EXPECT_EQ(WriteWholeFileIn(folder, name, name, BytesOf("new"), archiveId),
              TFolderWrite::SymbolicLink)
        << name;
  }
  EXPECT_EQ(ReadFileBytes(victim), BytesOf("precious"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("made")));

  for (const char* name : {"WARX.DIR", "HARD.DIR"}) {
    EXPECT_EQ(FailureOf([&] { WriteWholeFileIn(folder, name, name, BytesOf("new"), archiveId); }),
              std::string("Cannot create file ") + name);
  }
  // The file must be recognised before it is emptied; a check after a truncating open would come
  // too late.
  EXPECT_EQ(ReadFileBytes(archive), BytesOf("archive"));

  EXPECT_EQ(WriteWholeFileIn(folder, "PLAIN.DAT", "PLAIN.DAT", BytesOf("new"), archiveId),
            TFolderWrite::Written);
  EXPECT_EQ(ReadFileBytes(dir.file("PLAIN.DAT")), BytesOf("new"));
  EXPECT_EQ(FailureOf([&] { TOpenFolder(dir.file("missing"), "shown"); }),
            "Cannot create file shown: no such file or directory");
}

TEST(ReplacingWritersTest, NonRegularTargetsAreRefusedWithoutWaiting) {
  TTempDir dir;
  // Opening a FIFO for writing normally blocks until someone reads from it. Nobody does here, so a
  // writer that waits would hang the test.
  const std::string fifo = dir.file("FIFO");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("FOLDER"));
  const TOpenFolder folder(dir.path(), dir.path());
  const struct {
    std::string name;
    std::string why;
  } targets[] = {
      {"FIFO", ": it is not a regular file (a device, a FIFO or a socket)"},
      {"FOLDER", ": it is a folder"},
  };
  for (const auto& c : targets) {
    EXPECT_EQ(FailureOf([&] { WriteWholeFile(dir.file(c.name), BytesOf("x")); }),
              "Cannot create file " + dir.file(c.name) + c.why);
    EXPECT_EQ(
        FailureOf([&] { WriteWholeFileIn(folder, c.name, c.name, BytesOf("x"), std::nullopt); }),
        "Cannot create file " + c.name + c.why);
  }
}

TEST(ReadWholeRegularFileTest, RefusesWhatIsNoFileOfItsOwn) {
  TTempDir dir;
  const std::string plain = dir.file("plain");
  WriteFileBytes(plain, BytesOf("bytes"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder"));
  const std::string held = dir.file("held");
  WriteFileBytes(held, BytesOf("held"));
  const THolder holder(held);
  // The id is taken from the handle already open, since another opener would meet the lock.
  const auto heldId = FileIdOf(holder.file());

  // Old contents that the final successful read must replace, not add to.
  std::vector<std::uint8_t> bytes = BytesOf("old");
  const struct {
    std::string path;
    std::optional<TFileId> refused;
    std::string why;
  } refusals[] = {
      {dir.file("fifo"), std::nullopt, ": it is not a regular file"},
      {dir.file("folder"), std::nullopt, ": it is a folder"},
      {dir.file("missing"), std::nullopt, ": no such file or directory"},
      {held, std::nullopt, ": it is in use"},
      {held, heldId, ""},
      {dir.path() + "/./held", heldId, ""},
  };
  // The held file is tried without and with its id as the refused one. The last row spells its
  // path with "/./", so comparing path strings would not be enough.
  for (const auto& refusal : refusals) {
    EXPECT_EQ(FailureOf([&] { ReadWholeRegularFile(refusal.path, bytes, refusal.refused); }),
              "Cannot open file " + refusal.path + refusal.why);
  }
  // A refused id does not get in the way of reading a different file.
  ReadWholeRegularFile(plain, bytes, heldId);
  EXPECT_EQ(bytes, BytesOf("bytes"));
}

// Points TMPDIR at a folder of its own, so that no test touches the user's real work folder.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
      const char* value = std::getenv(name);
      // Keeps unset apart from set but empty, and copies the text because a later setenv may
      // invalidate the pointer from getenv.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("TMPDIR", temp.path().c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  // For user id 1000 this is "tarvex-1000/" in the temporary folder; the slash at the end lets
  // callers append a file name directly.
  std::string Fallback() const { return temp.file("tarvex-" + std::to_string(::geteuid()) + "/"); }

  TTempDir temp;
  TTempDir runtime;  // made with mode 0700

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The variables change between calls and the answer must follow, so WorkFolder cannot remember an
// earlier result. Mode 0755 lets others in and rules the runtime folder out.
TEST_F(WorkFolderTest, TheRuntimeFolderWhenPrivateElseTheUsersOwnInTheTemporaryFolder) {
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(WorkFolder(), runtime.path() + "/");

  ::chmod(runtime.path().c_str(), 0755);
  EXPECT_EQ(WorkFolder(), Fallback());
  ::chmod(runtime.path().c_str(), 0700);

  // The runtime folder is back at mode 0700 by now, so it is the link itself that gets refused.
  const std::string link = temp.file("runtime-link");
  ASSERT_EQ(::symlink(runtime.path().c_str(), link.c_str()), 0);
  for (const std::string& value : {link, std::string("relative/run"), std::string()}) {
    ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
    EXPECT_EQ(WorkFolder(), Fallback()) << value;
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(WorkFolder(), Fallback());
}

TEST_F(WorkFolderTest, PrivateFileCreatesItsFolderOwnerOnlyWhateverTheUmask) {
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string workFile = WorkFolder() + "~~Tarvex.$$$";
  // Under this umask a folder asked for with 0700 comes out as 0500, without write permission for
  // its owner, so the mode has to be set explicitly afterwards. The umask belongs to the whole
  // process and is put back right after the write.
  const mode_t previous = ::umask(0277);
  WritePrivateFile(workFile, BytesOf("work"));
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::lstat(Fallback().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFileBytes(workFile), BytesOf("work"));
}

TEST_F(WorkFolderTest, PrivateFileRefusesAFolderPlantedForIt) {
  ::unsetenv("XDG_RUNTIME_DIR");
  // Without the slash at the end, the calls below act on the link itself; with it they would reach
  // the folder behind the link.
  const std::string folder = Fallback().substr(0, Fallback().size() - 1);
  const std::string workFile = Fallback() + "~~Tarvex.$$$";
  // Three folders to refuse: one open to everybody, a link to a folder that is itself private, and
  // one with the right mode but another owner.
  const std::function<void()> plants[] = {
      [&] {
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0777);
      },
      [&] { ASSERT_EQ(::symlink(runtime.path().c_str(), folder.c_str()), 0); },
      [&] {
        // Only root can give a folder away; everyone else checks the other plants.
        if (::geteuid() != 0) return;
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
      },
  };
  for (const auto& plant : plants) {
    // Clears the plant before; for a link this removes just the link, not its target.
    std::filesystem::remove_all(folder);
    plant();
    // The last plant leaves nothing behind unless run as root, and then there is nothing to
    // refuse. symlink_status looks at the link, not at what it points to.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder))) continue;
    EXPECT_EQ(
        FailureOf([&] { WritePrivateFile(workFile, BytesOf("work")); }),
        "Cannot create file " + workFile + ": its folder is not a private folder of this user");
    // Nothing may have been written through the link before the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace tarvex
