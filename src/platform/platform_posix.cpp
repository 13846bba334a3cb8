/*
 * Carries out the platform interface with POSIX and Linux calls. TFile owns one descriptor, with
 * -1 for none; the open functions wrap whatever open returned, so a failure shows as an unopened
 * TFile with errno still telling why. Functions that take an open folder work relative to its
 * descriptor and so do not look its path up again. Failures come back as errno values, empty
 * optionals or false, and calls that a signal may interrupt in the middle of a transfer are
 * repeated. The interrupt hook is the one part with global state: a flag and the signal action to
 * put back.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace tarvex::platform {

TPath Utf8Path(const std::string& utf8) {
  return TPath(utf8);
}

std::string Utf8Of(const TPath& path) {
  return path.string();
}

void MakeFileNameKept(std::string&) {}

// Takes over the descriptor, which may be -1 from a failed open; nothing here touches errno on
// purpose, since callers read it afterwards.
TFile::TFile(TNative native, TPath path, bool folder)
    : native_(native), path_(std::move(path)), folder_(folder) {}

// The source is left with -1, so that its destructor does not close the descriptor that now
// belongs to this object.
TFile::TFile(TFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)),
      path_(std::move(other.path_)),
      folder_(other.folder_) {}

TFile& TFile::operator=(TFile&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then keep its number.
  if (this != &other) {
    if (native_ >= 0) ::close(native_);
    native_ = std::exchange(other.native_, -1);
    path_ = std::move(other.path_);
    folder_ = other.folder_;
  }
  return *this;
}

TFile::~TFile() {
  if (native_ >= 0) ::close(native_);
}

bool TFile::IsOpen() const {
  return native_ >= 0;
}

// The member becomes -1 before the close, so the destructor cannot close the same number again,
// even when this close reports an error. An unopened file gives false.
bool TFile::Close() {
  const int fd = std::exchange(native_, -1);
  return fd >= 0 && ::close(fd) == 0;
}

// One successful read is enough, so fewer than `count` bytes may come back before the end of the
// file; only an interrupted call is repeated.
std::optional<std::size_t> TFile::Read(std::uint8_t* data, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(native_, data, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

// Loops until `count` bytes are there or the file ends. With 8 bytes asked at offset 6 of a
// 10-byte file, the first pread gives 4, the next gives 0, and the result is 4. pread leaves the
// position that Read uses alone.
std::optional<std::size_t> TFile::ReadAt(std::uint8_t* data, std::size_t count,
                                         std::uint64_t offset) const {
  std::size_t total = 0;
  while (total < count) {
    // off_t is signed: a larger offset would turn negative in the cast below.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
    const ssize_t got = ::pread(native_, data + total, count - total, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return total;
}

bool TFile::WriteAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    // The count is taken from the limit rather than added to the offset, so that the sum cannot
    // wrap around.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - count) {
      errno = EFBIG;
      return false;
    }
    const ssize_t put = ::pwrite(native_, data, count, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing would repeat forever; it ends as a full disk, which also gives the caller
    // an errno to report.
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    data += put;
    count -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

bool TFile::IsRegular() const {
  struct stat info {};
  return ::fstat(native_, &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> TFile::Size() const {
  struct stat info {};
  if (::fstat(native_, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Device and inode together name a file; an inode number alone may occur again on another file
// system.
std::optional<TFileId> TFile::Identity() const {
  struct stat info {};
  if (::fstat(native_, &info) != 0) return std::nullopt;
  return TFileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool TFile::Truncate(std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::ftruncate(native_, static_cast<off_t>(size)) == 0;
}

// fdatasync may leave out metadata that reading the data back does not need, such as the
// modification time.
bool TFile::Sync(bool metadata) {
  return (metadata ? ::fsync(native_) : ::fdatasync(native_)) == 0;
}

void TFile::SetBlocking() {
  // The present flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK is to
  // go.
  const int flags = ::fcntl(native_, F_GETFL);
  if (flags >= 0) ::fcntl(native_, F_SETFL, flags & ~O_NONBLOCK);
}

// flock ties the lock to the open file, not to the process, so it lasts until the descriptor is
// closed. LOCK_NB makes a conflict return at once with EWOULDBLOCK; any other error counts as
// NotSupported.
TLockResult TFile::TryLock(TLock lock) {
  if (::flock(native_, (lock == TLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
    return TLockResult::Locked;
  }
  return errno == EWOULDBLOCK ? TLockResult::HeldElsewhere : TLockResult::NotSupported;
}

namespace {

// O_CLOEXEC keeps descriptors out of programs started later. ReadOnly is 0 and cannot be tested as
// a bit, so it is what remains when neither ReadWrite nor WriteOnly is set. The share modes and
// OwnerOnly add nothing here; ModeOf handles the latter.
int OpenFlagsOf(unsigned flags) {
  int result = O_CLOEXEC;
  if (flags & ReadWrite) {
    result |= O_RDWR;
  } else if (flags & WriteOnly) {
    result |= O_WRONLY;
  } else {
    result |= O_RDONLY;
  }
  if (flags & Create) result |= O_CREAT;
  if (flags & MustCreate) result |= O_EXCL;
  if (flags & NoFollow) result |= O_NOFOLLOW;
  if (flags & NonBlocking) result |= O_NONBLOCK;
  return result;
}

// Counts only when the open creates the file. The umask still takes bits away: 0666 under a umask
// of 022 gives 0644.
mode_t ModeOf(unsigned flags) {
  return (flags & OwnerOnly) ? S_IRUSR | S_IWUSR : 0666;
}

}  // namespace

TFile OpenFile(const TPath& path, unsigned flags) {
  return TFile(::open(path.c_str(), OpenFlagsOf(flags), ModeOf(flags)), path, false);
}

TFile HoldForReplace(const TPath& path, bool& heldElsewhere) {
  // A link in the file's place is what a rename replaces; the file it leads to stays untouched.
  TFile file = OpenFile(path, ReadOnly | NonBlocking | NoFollow);
  // The lock is tried only on a file that opened. A missing file, or one whose file system has no
  // locks, leaves `heldElsewhere` false. The caller has to keep the returned TFile, since its end
  // releases the lock.
  heldElsewhere = file.IsOpen() && file.TryLock(TLock::Exclusive) == TLockResult::HeldElsewhere;
  if (heldElsewhere) file.Close();
  return file;
}

// The descriptor of the folder decides where the file is opened; the joined path is only recorded
// with it.
TFile OpenFileIn(const TFile& folder, const std::string& name, unsigned flags) {
  return TFile(::openat(folder.Native(), name.c_str(), OpenFlagsOf(flags), ModeOf(flags)),
               folder.Path() / name, false);
}

TFile OpenFolder(const TPath& path) {
  // open refuses an empty path, which is what the parent of a bare file name comes to; it stands
  // for the current folder.
  const TPath shown = path.empty() ? TPath(".") : path;
  return TFile(::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), shown, true);
}

// The file has no name yet, so the folder's path is recorded in its place.
TFile CreateUnnamedFile(const TPath& folder) {
  return TFile(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666), folder, false);
}

int LinkUnnamedFile(const TFile& file, const TPath& path) {
  // The /proc entry is a link to the open file, and AT_SYMLINK_FOLLOW makes linkat name the file
  // itself instead of that link.
  const std::string self = "/proc/self/fd/" + std::to_string(file.Native());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the direct way, which needs more privilege.
  return ::linkat(file.Native(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

namespace {

TKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return TKind::Regular;
  if (S_ISDIR(mode)) return TKind::Folder;
  if (S_ISLNK(mode)) return TKind::SymbolicLink;
  return TKind::Other;
}

}  // namespace

TStatus StatusOf(const TPath& path, bool followLinks) {
  struct stat info {};
  const int got = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  // Any failure, not just an absent file, gives the default status: Missing with size 0.
  if (got != 0) return {};
  TStatus status;
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.kind = KindOf(info.st_mode);
  return status;
}

std::optional<std::size_t> CopyInKernel(const TFile& from, std::uint64_t fromAt, TFile& to,
                                        std::uint64_t toAt, std::size_t count) {
#ifdef __linux__
  for (;;) {
    // The kernel advances these offsets, so each attempt starts from fresh copies. Passing offsets
    // also leaves both files' own positions unmoved. A single successful call may copy less than
    // `count`, and the caller goes on from the number returned.
    auto inAt = static_cast<off_t>(fromAt);
    auto outAt = static_cast<off_t>(toAt);
    const ssize_t got = ::copy_file_range(from.Native(), &inAt, to.Native(), &outAt, count, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // Files on two file systems, or a file system or kernel that cannot copy itself.
    if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP) errno = ENOSYS;
    return std::nullopt;
  }
#else
  (void)from, (void)fromAt, (void)to, (void)toAt, (void)count;
  errno = ENOSYS;
  return std::nullopt;
#endif
}

bool CanRead(const TPath& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

int RemoveFile(const TPath& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int ReplaceFile(const TPath& from, const TPath& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsPrivateFolder(const TPath& folder) {
  // lstat of "name/" would follow a link named "name".
  std::string name = folder.string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat info {};
  // The mode has to be exactly 0700: 0750 fails for the group's access and 0500 for the owner's
  // missing write bit. lstat reports a link as a link, so S_ISDIR refuses it.
  return !name.empty() && ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

bool MakePrivateFolder(const TPath& folder) {
  // A folder that exists already is no failure, but its mode is not changed; IsPrivateFolder at
  // the end judges new and old folders alike. The mode of a new one is set through a descriptor
  // opened with O_NOFOLLOW, so a link in its place is not followed.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken bits that the owner needs.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool changed = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!changed) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  return IsPrivateFolder(folder);
}

void MakeOwnerOnly(const TPath& folder) {
  ::chmod(folder.c_str(), S_IRWXU);
}

std::string MakeUniqueFolder(const std::string& prefixUtf8) {
  // mkdtemp overwrites the six X in place, so `pattern` is the new folder's path afterwards. It
  // creates the folder with mode 0700.
  std::string pattern = prefixUtf8 + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

TPath ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

int RunInPlace(const TPath& program, const std::vector<std::string>& args) {
  // execv wants pointers to non-const characters, and these point into `copies`, which must stay
  // unchanged until the call. The list has to end with a null pointer.
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return -1;
}

TPath TemporaryFolder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return folder;
}

std::string UserCacheBase() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative value is passed over, as it would mean a different folder for each working
  // directory.
  if (xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache";
  return "/tmp";
}

std::string UserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
  return {};
}

std::string UserTag() {
  return std::to_string(::geteuid());
}

std::optional<std::uint64_t> FreeSpace(const TPath& path) {
  std::error_code error;
  auto info = std::filesystem::space(path, error);
  // The largest value is how the library marks a figure it could not determine.
  if (error || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

long ProcessId() {
  return static_cast<long>(::getpid());
}

bool ProcessIsGone(long pid) {
  // Signal 0 sends nothing and only checks that the process exists. A failure with EPERM means it
  // exists under another user, so only ESRCH counts as gone. Ids of 0 and below would address
  // process groups and are never passed to kill.
  return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// 137 is 128 + 9, the status a shell shows for a process ended by SIGKILL. _exit runs neither
// destructors nor exit handlers.
void KillThisProcess() {
  ::raise(SIGKILL);
  ::_exit(137);
}

void SetEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void* MapZeroedPages(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure by MAP_FAILED, which is not a null pointer. A request for 0 bytes fails
  // too.
  if (block == MAP_FAILED) return nullptr;
  // Fewer page faults on the first write; refused advice changes nothing.
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void UnmapPages(void* block, std::size_t bytes) {
  ::munmap(block, bytes);
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) != 0;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // An argc of 0 gives an empty range instead of one that starts past its end; an argc of 3 gives
  // argv[1] and argv[2].
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void UseBinaryStandardStreams() {}

bool StandardOutputWritten() {
  // Flushing hands the buffered bytes to the system, and must come before the close of the
  // duplicate below, which can report a delayed write error. When no duplicate can be made, the
  // flush alone decides.
  bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  // The standard streams themselves stay open for the static destructors that flush them.
  const int copy = ::dup(STDOUT_FILENO);
  if (copy >= 0 && ::close(copy) != 0) written = false;
  return written;
}

namespace {

// The type a signal handler may write; volatile makes the ordinary code read it anew each time.
volatile sig_atomic_t g_interrupted = 0;
// The action SIGINT had before the hook. There is one slot, so a second hook alive at the same
// time would overwrite it.
struct sigaction g_previous {};

void OnInterrupt(int) {
  g_interrupted = 1;
}

}  // namespace

TInterruptHook::TInterruptHook() {
  // Cleared before the handler goes in, so that an interrupt from an earlier hook is not reported
  // by this one. Without SA_RESTART among the flags, a blocking system call returns EINTR when the
  // signal arrives.
  g_interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &g_previous);
}

TInterruptHook::~TInterruptHook() {
  ::sigaction(SIGINT, &g_previous, nullptr);
}

bool TInterruptHook::TakeInterrupt() {
  // Several presses since the last question count as one, since the handler only sets the flag.
  const bool pressed = g_interrupted != 0;
  g_interrupted = 0;
  return pressed;
}

std::optional<TPermissions> PermissionsOf(const TFile& file) {
  struct stat info {};
  if (::fstat(file.Native(), &info) != 0) return std::nullopt;
  return TPermissions{static_cast<std::uint32_t>(info.st_mode & 07777),
                      static_cast<std::uint32_t>(info.st_uid),
                      static_cast<std::uint32_t>(info.st_gid)};
}

bool GivePermissions(TFile& file, const TPermissions& permissions) {
  struct stat info {};
  if (::fstat(file.Native(), &info) != 0) return false;
  // The owner comes before the mode because a change of owner can clear the set-user-ID and
  // set-group-ID bits, which the fchmod below then sets again. When the owner cannot be changed,
  // the group alone is tried, and the result depends only on the mode.
  if (info.st_uid != permissions.owner || info.st_gid != permissions.group) {
    // Only a privileged user may give a file away; anyone else keeps it, which is no loss.
    if (::fchown(file.Native(), permissions.owner, permissions.group) != 0) {
      (void)::fchown(file.Native(), static_cast<uid_t>(-1), permissions.group);
    }
  }
  return ::fchmod(file.Native(), static_cast<mode_t>(permissions.mode & 07777)) == 0;
}

TFolderEntry StatusIn(const TFile& folder, const std::string& name) {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, so its kind is SymbolicLink wherever it leads.
  if (::fstatat(folder.Native(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
  TFolderEntry entry;
  entry.kind = KindOf(info.st_mode);
  entry.permissions = TPermissions{static_cast<std::uint32_t>(info.st_mode & 07777),
                                   static_cast<std::uint32_t>(info.st_uid),
                                   static_cast<std::uint32_t>(info.st_gid)};
  return entry;
}

int ReplaceFileIn(const TFile& folder, const std::string& from, const std::string& to) {
  return ::renameat(folder.Native(), from.c_str(), folder.Native(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFileIn(const TFile& folder, const std::string& name) {
  return ::unlinkat(folder.Native(), name.c_str(), 0) == 0 ? 0 : errno;
}

std::vector<std::string> NamesIn(const TFile& folder) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor and closedir closes it, so the listing needs one of its
  // own. Opening "." again, unlike dup, also gives it a separate reading position, and every call
  // lists from the start.
  const int own = ::openat(folder.Native(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return names;
  DIR* listing = ::fdopendir(own);
  if (!listing) {
    ::close(own);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// Who may have written a file, and where it really lies.

std::optional<TFileOwnership> OwnershipOf(const TFile& file) {
  struct stat info {};
  if (::fstat(file.Native(), &info) != 0) return std::nullopt;
  TFileOwnership ownership;
  ownership.regular = S_ISREG(info.st_mode);
  ownership.names = static_cast<std::uint64_t>(info.st_nlink);
  // Judged by the mode bits alone: 0664 and 0646 both count, 0644 does not.
  ownership.othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  ownership.owner = static_cast<std::uint64_t>(info.st_uid);
  return ownership;
}

std::uint64_t RunningUser() {
  return static_cast<std::uint64_t>(::geteuid());
}

TPath FinalPathOf(const TFile& file, const TPath& opened) {
  struct stat held {};
  if (::fstat(file.Native(), &held) != 0) return {};
  // Guards both ways of finding the path: a name is given out only when it leads to the same
  // device and inode as the open file.
  const auto leadsToIt = [&held](const TPath& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == held.st_dev &&
           info.st_ino == held.st_ino;
  };
  const std::string self = "/proc/self/fd/" + std::to_string(file.Native());
  std::string name(4096, '\0');
  const ssize_t got = ::readlink(self.c_str(), name.data(), name.size());
  // readlink neither ends the text with a zero nor tells of truncation, so a result that fills the
  // buffer is not used.
  if (got > 0 && static_cast<std::size_t>(got) < name.size()) {
    name.resize(static_cast<std::size_t>(got));
    // A descriptor without a path, such as a pipe, has a text that does not start with a slash. A
    // deleted file's text has a suffix and normally leads nowhere, which the identity check
    // catches.
    if (name.front() == '/' && leadsToIt(name)) return name;
  }
  // No /proc, or the name has changed since: what the path as opened leads to now.
  char* resolved = ::realpath(opened.c_str(), nullptr);
  if (resolved == nullptr) return {};
  TPath path(resolved);
  ::free(resolved);
  return leadsToIt(path) ? path : TPath();
}

int RenameNoReplace(const TPath& from, const TPath& to) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two mean that the kernel or file system lacks the flag. Others, EEXIST among them,
  // are the real answer and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system that cannot rename so: a second name, which fails when it is taken, then the
  // first name removed.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Both names exist for a moment between the two calls; if the removal fails, both remain and its
  // errno is returned.
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplaceIn(const TFile& folder, const std::string& from, const std::string& to) {
#ifdef __linux__
  if (::renameat2(folder.Native(), from.c_str(), folder.Native(), to.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // As in RenameNoReplace, linkat fails with EEXIST when the name is taken. Its flags of 0 give a
  // second name to a link itself, not to the file it leads to.
  if (::linkat(folder.Native(), from.c_str(), folder.Native(), to.c_str(), 0) != 0) return errno;
  return ::unlinkat(folder.Native(), from.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace tarvex::platform
