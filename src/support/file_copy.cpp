#include "support/file_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "support/fault_points.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

constexpr std::uint64_t MaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

bool FitsOffsets(const TFileStretch& from, std::uint64_t offset) {
  return from.offset <= MaxOffset && from.count <= MaxOffset - from.offset && offset <= MaxOffset &&
         from.count <= MaxOffset - offset;
}

bool CopyThroughBuffer(int fromFd, off_t in, int to, off_t out, std::uint64_t count) {
  constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
  const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[ChunkBytes]);
  while (count > 0) {
    const ssize_t got =
        ::pread(fromFd, chunk.get(),
                static_cast<std::size_t>(std::min<std::uint64_t>(count, ChunkBytes)), in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!WriteAllAt(to, chunk.get(), static_cast<std::size_t>(got),
                    static_cast<std::uint64_t>(out))) {
      return false;
    }
    in += got;
    out += got;
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

bool CopyStretchAt(const TFileStretch& from, int to, std::uint64_t offset) {
  if (!FitsOffsets(from, offset)) return false;
  off_t in = static_cast<off_t>(from.offset);
  off_t out = static_cast<off_t>(offset);
  std::uint64_t count = from.count;
  while (count > 0) {
    constexpr std::uint64_t StepBytes = std::uint64_t{1} << 30;
    const ssize_t put = ::copy_file_range(from.fd, &in, to, &out,
                                          static_cast<std::size_t>(std::min(count, StepBytes)), 0);
    if (put > 0) {
      count -= static_cast<std::uint64_t>(put);
      continue;
    }
    if (put == 0) return false;  // the source ended early
    if (errno == EINTR) continue;
    // File systems and kernels that cannot copy between these two files.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == ETXTBSY || errno == EPERM) {
      return CopyThroughBuffer(from.fd, in, to, out, count);
    }
    return false;
  }
  return true;
}

bool CopyStretchThroughBuffer(const TFileStretch& from, int to, std::uint64_t offset) {
  if (!FitsOffsets(from, offset)) return false;
  return CopyThroughBuffer(from.fd, static_cast<off_t>(from.offset), to, static_cast<off_t>(offset),
                           from.count);
}

bool GuardedCopyAt(const TFileStretch& from, int to, std::uint64_t offset) {
  if (faults::FaultHere()) {
    CopyStretchThroughBuffer({from.fd, from.offset, from.count / 2}, to, offset);
    faults::KillIfArmedToKill();
    return false;
  }
  return CopyStretchThroughBuffer(from, to, offset);
}

TSourceFile::TSourceFile(const std::string& path, const std::optional<TFileId>& refused) {
  // O_NONBLOCK keeps a FIFO from blocking the open; anything but a regular file is refused.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw StreamError::CannotOpen(path);
  struct stat info {};
  const bool usable = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                      !(refused && FileIdOf(fd_) == *refused) &&
                      !(::flock(fd_, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK);
  if (!usable) {
    ::close(fd_);
    throw StreamError::CannotOpen(path);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

TSourceFile::~TSourceFile() {
  ::close(fd_);
}

}  // namespace tarvex
