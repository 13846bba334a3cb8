#include "support/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "support/fault_points.h"
#include "support/folders.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failing close (delayed write errors) can be reported.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw StreamError::ReadFailed();
  bytes.clear();
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw StreamError::ReadFailed();
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

void WriteAllAndClose(Descriptor& file, std::span<const std::uint8_t> bytes) {
  if (!WriteAllAt(file.get(), bytes.data(), bytes.size(), 0)) throw StreamError::WriteFailed();
  if (!file.Close()) throw StreamError::WriteFailed();
}

TFileId IdOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Only another holder counts: a file system without flock support does not stop a write.
bool LockedElsewhere(int fd, int operation) {
  return ::flock(fd, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The descriptor was opened with O_NONBLOCK so that a FIFO cannot hang the open; a regular file
// is read and written as usual.
void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Empties the file opened (without O_TRUNC) under `shownPath` and writes `bytes` to it, once it
// is known to be a regular file other than `refused` that nobody else holds.
void ReplaceOpenedFile(Descriptor& file, const std::string& shownPath,
                       std::span<const std::uint8_t> bytes, const std::optional<TFileId>& refused) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      (refused && IdOf(info) == *refused) || LockedElsewhere(file.get(), LOCK_EX)) {
    throw StreamError::CannotCreate(shownPath);
  }
  ClearNonBlocking(file.get());
  if (::ftruncate(file.get(), 0) != 0) throw StreamError::CannotCreate(shownPath);
  WriteAllAndClose(file, bytes);
}

constexpr int ReplaceOpenFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC;

}  // namespace

std::optional<TFileId> FileIdOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return IdOf(info);
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t put = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    data += put;
    count -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

std::optional<std::size_t> ReadUpTo(int fd, std::uint8_t* data, std::size_t count,
                                    std::uint64_t offset) {
  std::size_t total = 0;
  while (total < count) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
    ssize_t got = ::pread(fd, data + total, count - total, static_cast<off_t>(offset));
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

void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) throw StreamError::CannotOpen(path);
  ReadAll(file.get(), bytes);
}

void ReadWholeRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                          const std::optional<TFileId>& refused) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) throw StreamError::CannotOpen(path);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      (refused && IdOf(info) == *refused) || LockedElsewhere(file.get(), LOCK_SH)) {
    throw StreamError::CannotOpen(path);
  }
  ClearNonBlocking(file.get());
  ReadAll(file.get(), bytes);
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  Descriptor file(::open(path.c_str(), ReplaceOpenFlags, 0666));
  if (!file.valid()) throw StreamError::CannotCreate(path);
  ReplaceOpenedFile(file, path, bytes, std::nullopt);
}

TOpenFolder::TOpenFolder(const std::string& folder, const std::string& shownPath)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw StreamError::CannotCreate(shownPath);
}

TOpenFolder::~TOpenFolder() {
  ::close(fd_);
}

TFolderWrite WriteWholeFileIn(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, std::span<const std::uint8_t> bytes,
                              const std::optional<TFileId>& refused) {
  Descriptor file(::openat(folder.fd(), name.c_str(), ReplaceOpenFlags | O_NOFOLLOW, 0666));
  if (!file.valid()) {
    if (errno == ELOOP) return TFolderWrite::SymbolicLink;
    throw StreamError::CannotCreate(shownPath);
  }
  ReplaceOpenedFile(file, shownPath, bytes, refused);
  return TFolderWrite::Written;
}

TReplaceLock::TReplaceLock(const std::string& path) {
  // A link in the file's place is what a rename replaces; the file it leads to stays untouched.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ >= 0 && LockedElsewhere(fd_, LOCK_EX)) {
    ::close(fd_);
    fd_ = -1;
    throw StreamError::CannotCreate(path);
  }
}

TReplaceLock::~TReplaceLock() {
  if (fd_ >= 0) ::close(fd_);
}

void WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!MakePrivateFolder(folder.empty() ? "." : folder)) throw StreamError::CannotCreate(path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw StreamError::CannotCreate(path);
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR));
  if (!file.valid()) throw StreamError::CannotCreate(path);
  WriteAllAndClose(file, bytes);
}

void ReadPrivateFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) throw StreamError::CannotOpen(path);
  ReadAll(file.get(), bytes);
}

void RemoveFileIfPresent(const std::string& path) {
  ::unlink(path.c_str());
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool GuardedWriteAt(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  if (faults::FaultHere()) {
    WriteAllAt(fd, data, count / 2, offset);
    faults::KillIfArmedToKill();
    return false;
  }
  return WriteAllAt(fd, data, count, offset);
}

bool GuardedSync(int fd, bool metadata) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    return false;
  }
  return (metadata ? ::fsync(fd) : ::fdatasync(fd)) == 0;
}

bool GuardedSyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return false;
  return GuardedSync(dir.get(), true);
}

bool GuardedRemove(const std::string& path) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    return false;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace tarvex
