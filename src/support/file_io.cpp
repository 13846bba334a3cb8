#include "support/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "support/fault_points.h"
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

}  // namespace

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

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) throw StreamError::CannotCreate(path);
  WriteAllAndClose(file, bytes);
}

void WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes) {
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
