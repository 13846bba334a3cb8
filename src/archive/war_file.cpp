#include "archive/war_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

std::unique_ptr<TWarFile> TWarFile::OpenExclusive(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw StreamError::CannotOpen(path);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw StreamError::CannotOpen(path);
  }
  return std::unique_ptr<TWarFile>(new TWarFile(fd, path));
}

std::unique_ptr<TWarFile> TWarFile::OpenShared(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StreamError::CannotOpen(path);
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) throw StreamError("Cannot open file " + path + ": it is in use");
    throw StreamError::CannotOpen(path);
  }
  return std::unique_ptr<TWarFile>(new TWarFile(fd, path));
}

TWarFile::~TWarFile() {
  ::close(fd_);
}

std::int64_t TWarFile::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw StreamError::ReadFailed();
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t TWarFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
  if (offset < 0) throw StreamError::ReadFailed();
  auto got = ReadUpTo(fd_, bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset));
  if (!got) throw StreamError::ReadFailed();
  return *got;
}

void TWarFile::ReadExactlyAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
  if (ReadAt(offset, bytes) != bytes.size()) throw StreamError::ReadFailed();
}

void TWarFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (offset < 0 ||
      !GuardedWriteAt(fd_, bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset))) {
    throw StreamError::WriteFailed();
  }
}

void TWarFile::SyncData() {
  if (!GuardedSync(fd_)) throw StreamError::WriteFailed();
}

void TWarFile::Truncate(std::int64_t size) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    throw StreamError::WriteFailed();
  }
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw StreamError::WriteFailed();
}

TWarFile::TIdentity TWarFile::Identity() const {
  const std::optional<TFileId> identity = FileIdOf(fd_);
  if (!identity) throw StreamError::ReadFailed();
  return *identity;
}

}  // namespace tarvex
