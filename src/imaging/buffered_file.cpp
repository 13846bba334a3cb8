#include "imaging/buffered_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvex {

TBufferedFile::TBufferedFile(const std::string& fileName) {
  // O_NONBLOCK keeps a FIFO from blocking the open; anything but a regular file is refused.
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw StreamError::CannotOpen(fileName);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    throw StreamError::CannotOpen(fileName);
  }
  fileSize_ = info.st_size;
  try {
    Buffer.resize(MinBufferSize);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

TBufferedFile::~TBufferedFile() {
  ::close(fd_);
}

void TBufferedFile::FillBuffer(std::int32_t count) {
  if (count <= 0 || count <= LastIndex - ReadIndex + 1 || count > BufferSize || AtEndOfFile()) {
    return;
  }
  if (ReadIndex > LastIndex) {
    ReadIndex = 0;
    LastIndex = -1;
  }
  if (ReadIndex > 0) {
    std::memmove(Buffer.data(), Buffer.data() + ReadIndex, std::size_t(LastIndex - ReadIndex + 1));
    LastIndex -= ReadIndex;
  }
  ReadIndex = 0;
  while (LastIndex + 1 < BufferSize && !AtEndOfFile()) {
    const ssize_t got = ::pread(fd_, Buffer.data() + LastIndex + 1,
                                std::size_t(BufferSize - LastIndex - 1), filePosition_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    LastIndex += std::int32_t(got);
    filePosition_ += got;
  }
}

void TBufferedFile::Refill() {
  FillBuffer(BufferSize);
  if (ReadIndex > LastIndex) throw StreamError::ReadFailed();
}

std::int64_t TBufferedFile::ReadDirect(std::uint8_t* dest, std::int64_t count) {
  const std::int64_t buffered = std::min<std::int64_t>(Unread(), count);
  if (buffered > 0) {
    std::memcpy(dest, Buffer.data() + ReadIndex, std::size_t(buffered));
    ReadIndex += std::int32_t(buffered);
  }
  std::int64_t done = buffered;
  if (done == count) return done;
  ReadIndex = 0;
  LastIndex = -1;
  while (done < count && !AtEndOfFile()) {
    const ssize_t got = ::pread(fd_, dest + done, std::size_t(count - done), filePosition_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
    filePosition_ += got;
  }
  return done;
}

void TBufferedFile::Seek(std::int64_t offset) {
  LastIndex = -1;
  ReadIndex = 0;
  filePosition_ = offset > 0 ? offset : std::max<std::int64_t>(fileSize_ + offset, 0);
  FillBuffer(1);
}

void TBufferedFile::SetBufferSize(std::int32_t size) {
  size = std::max(size, MinBufferSize);
  if (LastIndex != -1 && size < LastIndex - ReadIndex + 1) return;
  if (ReadIndex > LastIndex) {
    // Everything is consumed; bytes skipped past the end were never read.
    ReadIndex = 0;
    LastIndex = -1;
  } else if (ReadIndex > 0) {
    std::memmove(Buffer.data(), Buffer.data() + ReadIndex, std::size_t(LastIndex - ReadIndex + 1));
    LastIndex -= ReadIndex;
    ReadIndex = 0;
  }
  Buffer.resize(std::size_t(size));
  BufferSize = size;
}

}  // namespace tarvex
