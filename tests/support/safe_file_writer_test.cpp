#include "support/safe_file_writer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>

#include "support/fault_points.h"
#include "support/stream_error.h"
#include "testsupport/stream_failure.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::FailureOf;
using testing::ReadFileBytes;
using testing::TTempDir;
using testing::WriteFileBytes;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void Write(const std::string& path, const std::string& text, TWriteRules rules = {}) {
  TSafeFileWriter writer(path, rules);
  writer.WriteAt(0, BytesOf(text));
  writer.Place();
}

// A write that fails at any of its steps (a full disk at the write, a failing sync, a rename
// refused) leaves the file it was to replace exactly as it was, and nothing beside it.
TEST(SafeFileWriterTest, AFailureAtAnyStepLeavesTheOldFileAndNothingElse) {
  for (const TSyncRule sync : {TSyncRule::WhenReplacing, TSyncRule::Always}) {
    TTempDir dir;
    const std::string target = dir.file("ENTRY.BMP");
    WriteFileBytes(target, BytesOf("the user's own file, longer than the new one"));
    TWriteRules rules;
    rules.sync = sync;
    faults::Disarm();
    Write(target, "counted", rules);
    const std::uint64_t points = faults::PointsPassed();
    ASSERT_GE(points, 3u);  // the write, the sync, the rename
    for (std::uint64_t step = 1; step <= points; ++step) {
      WriteFileBytes(target, BytesOf("the user's own file, longer than the new one"));
      faults::Arm(step, faults::TFault::FailOnce);
      const std::string failure = FailureOf([&] { Write(target, "new bytes", rules); });
      faults::Disarm();
      const bool folderSync = sync == TSyncRule::Always && step == points;
      if (folderSync) {
        // Only the folder's sync failed: the file is in place, and the user is told so.
        EXPECT_EQ(failure, "Cannot create file " + target +
                               ": it was written, but its folder cannot be "
                               "synced");
        EXPECT_EQ(ReadFileBytes(target), BytesOf("new bytes"));
      } else {
        EXPECT_EQ(failure.rfind("Cannot create file " + target + ": ", 0), 0u) << failure;
        EXPECT_EQ(ReadFileBytes(target), BytesOf("the user's own file, longer than the new one"))
            << "step " << step;
      }
      EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"ENTRY.BMP"}) << "step " << step;
    }
  }
}

TEST(SafeFileWriterTest, AFullDiskIsNamedAsTheReason) {
  TTempDir dir;
  faults::Arm(1, faults::TFault::FailOnce);
  const std::string failure = FailureOf([&] { Write(dir.file("NEW.DAT"), "bytes"); });
  faults::Disarm();
  EXPECT_EQ(failure, "Cannot create file " + dir.file("NEW.DAT") + ": no space left on device");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

#ifndef _WIN32
TEST(SafeFileWriterTest, TheNewFileTakesThePermissionsOfTheOneItReplaces) {
  TTempDir dir;
  const mode_t old = ::umask(022);
  const std::string fresh = dir.file("FRESH");
  Write(fresh, "a file of its own");
  const std::string kept = dir.file("PRIVATE");
  WriteFileBytes(kept, BytesOf("old"));
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  Write(kept, "new");
  const std::string given = dir.file("GIVEN");
  WriteFileBytes(given, BytesOf("old"));
  TWriteRules rules;
  rules.permissions = platform::TPermissions{0600, ::getuid(), ::getgid()};
  Write(given, "new", rules);
  ::umask(old);

  const struct {
    std::string path;
    mode_t mode;
  } cases[] = {{fresh, 0644}, {kept, 0640}, {given, 0600}};
  for (const auto& [path, mode] : cases) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
  }
  EXPECT_EQ(ReadFileBytes(kept), BytesOf("new"));
}

// Nothing but a regular file or no file at all is replaced: the others are refused at once, as
// they are (a FIFO is never opened, so nothing waits for a writer).
TEST(SafeFileWriterTest, NoTargetButARegularFileIsReplacedNorOpened) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("FOLDER"));
  std::filesystem::create_symlink(dir.file("ELSEWHERE"), dir.file("LINK"));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.file("SOCKET");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const bool devices = ::geteuid() == 0;
  // A private device node, never the system's: the same device as /dev/null.
  if (devices) {
    ASSERT_EQ(::mknod(dir.file("DEVICE").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  }

  const std::string notRegular = ": it is not a regular file (a device, a FIFO or a socket)";
  struct TCase {
    std::string name;
    std::string why;
  };
  std::vector<TCase> cases = {{"FIFO", notRegular},
                              {"SOCKET", notRegular},
                              {"FOLDER", ": it is a folder"},
                              {"LINK", ": it is a symbolic link"}};
  if (devices) cases.push_back({"DEVICE", notRegular});
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { Write(dir.file(c.name), "x"); }),
              "Cannot create file " + dir.file(c.name) + c.why);
  }
  EXPECT_EQ(FailureOf([&] { Write(dir.path() + "/", "x"); }),
            "Cannot create file " + dir.path() + "/: it is a folder");
  ::close(listener);
  struct stat info {};
  ASSERT_EQ(::lstat(dir.file("FIFO").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(::lstat(dir.file("LINK").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ELSEWHERE")));
  if (devices) {
    ASSERT_EQ(::lstat(dir.file("DEVICE").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  std::set<std::string> expected = {"FIFO", "FOLDER", "LINK", "SOCKET"};
  if (devices) expected.insert("DEVICE");
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

// A writer killed at any of its steps leaves the old file or the whole new one, and at most its
// own new file beside it, which the next writer in that folder removes; it leaves alone those of
// a writer that still runs.
TEST(SafeFileWriterTest, AWriterKilledAnywhereLeavesOldOrNewAndTheNextCleansUp) {
  TTempDir dir;
  const std::string target = dir.file("OUT.PNG");
  TWriteRules rules;
  rules.sync = TSyncRule::Always;
  WriteFileBytes(target, BytesOf("old picture"));
  faults::Disarm();
  Write(target, "the new picture", rules);
  const std::uint64_t points = faults::PointsPassed();
  // One of a running writer: this process.
  const std::string running = NewFileName("OTHER.PNG", platform::ProcessId(), 7);
  WriteFileBytes(dir.file(running), BytesOf("being written"));
  for (std::uint64_t step = 1; step <= points; ++step) {
    WriteFileBytes(target, BytesOf("old picture"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      faults::Arm(step, faults::TFault::Kill);
      Write(target, "the new picture", rules);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "step " << step;
    const auto bytes = ReadFileBytes(target);
    EXPECT_TRUE(bytes == BytesOf("old picture") || bytes == BytesOf("the new picture"))
        << "step " << step;
    // The target, the running writer's file, ANOTHER.PNG from the step before, and at most the
    // killed writer's own new file.
    EXPECT_LE(NamesIn(dir.path()).size(), 4u) << "step " << step;

    Write(dir.file("ANOTHER.PNG"), "another picture");
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"ANOTHER.PNG", "OUT.PNG", running}))
        << "step " << step;
  }
}
#endif

TEST(SafeFileWriterTest, NamesOfNewFilesStayWithinAFileNameAndWholeCharacters) {
  const std::string longName = std::string(198, 'a') + "\xC3\x84\xC3\x84" + ".PNG";
  const std::string name = NewFileName(longName, 12345, 42);
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name, "." + std::string(198, 'a') + "\xC3\x84.12345-42.tarvex-new");
}

}  // namespace
}  // namespace tarvex
