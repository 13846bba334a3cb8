/*
 * Serves a file, or a stretch of one, as a stream of bytes through a sliding buffer. Both
 * constructors settle the size and the base offset first, so ReadAt can turn stream positions into
 * file positions for either source. FillBuffer and ReadDirect advance filePosition_ by what ReadAt
 * delivers, which keeps the buffer's last byte just before that position. FillBuffer stays silent
 * when a read fails; Refill turns the lack of bytes into an exception.
 */
#include "imaging/buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tarvex {

TBufferedFile::TBufferedFile(const std::string& fileName) {
  // NonBlocking keeps a FIFO from blocking the open; anything but a regular file is refused.
  file_ = platform::OpenFile(platform::Utf8Path(fileName),
                             platform::ReadOnly | platform::NonBlocking | platform::OthersNone);
  if (!file_.IsOpen()) throw StreamError::CannotOpen(fileName, errno);
  if (!file_.IsRegular())
    throw StreamError::CannotOpenBecause(fileName, "it is not a regular file");
  if (file_.TryLock(platform::TLock::Exclusive) != platform::TLockResult::Locked) {
    throw StreamError::CannotOpenBecause(fileName, "it is in use");
  }
  const std::optional<std::uint64_t> size = file_.Size();
  // Positions are signed 64-bit, so a size above that range is refused before the cast.
  if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw StreamError::CannotOpen(fileName);
  }
  fileSize_ = static_cast<std::int64_t>(*size);
  Buffer.resize(MinBufferSize);
}

TBufferedFile::TBufferedFile(const TFileStretch& stretch)
    : source_(stretch.file), base_(stretch.offset) {
  // Offset plus count must not wrap, or base_ + position in ReadAt could land outside the stretch.
  if (source_ == nullptr || !source_->IsOpen() ||
      stretch.count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      stretch.offset > std::numeric_limits<std::uint64_t>::max() - stretch.count) {
    throw StreamError::ReadFailed();
  }
  fileSize_ = static_cast<std::int64_t>(stretch.count);
  Buffer.resize(MinBufferSize);
}

std::optional<std::size_t> TBufferedFile::ReadAt(std::uint8_t* dest, std::size_t count,
                                                 std::int64_t position) const {
  // Never past the end of the stretch, whatever lies after it in the file.
  if (position < 0 || position >= fileSize_) return 0;
  // With fileSize_ 1000, a request for 200 bytes at position 900 is cut to 100.
  count = std::size_t(std::min<std::int64_t>(std::int64_t(count), fileSize_ - position));
  return source_->ReadAt(dest, count, base_ + static_cast<std::uint64_t>(position));
}

void TBufferedFile::FillBuffer(std::int32_t count) {
  if (count <= 0 || count <= LastIndex - ReadIndex + 1 || count > BufferSize || AtEndOfFile()) {
    return;
  }
  if (ReadIndex > LastIndex) {
    ReadIndex = 0;
    LastIndex = -1;
  }
  // Unread bytes move to the front: with ReadIndex 100 and LastIndex 149, 50 bytes move and
  // LastIndex becomes 49, so reading resumes at index 50.
  if (ReadIndex > 0) {
    std::memmove(Buffer.data(), Buffer.data() + ReadIndex, std::size_t(LastIndex - ReadIndex + 1));
    LastIndex -= ReadIndex;
  }
  ReadIndex = 0;
  // Fills the whole buffer, not just `count` bytes; the loop is needed because one read may
  // deliver less than asked.
  while (LastIndex + 1 < BufferSize && !AtEndOfFile()) {
    const std::optional<std::size_t> got = ReadAt(
        Buffer.data() + LastIndex + 1, std::size_t(BufferSize - LastIndex - 1), filePosition_);
    if (!got || *got == 0) break;
    LastIndex += std::int32_t(*got);
    filePosition_ += static_cast<std::int64_t>(*got);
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
  // The buffer is emptied before reading past it, since its bytes would no longer end at
  // filePosition_ and Position() would be wrong.
  ReadIndex = 0;
  LastIndex = -1;
  while (done < count && !AtEndOfFile()) {
    const std::optional<std::size_t> got =
        ReadAt(dest + done, std::size_t(count - done), filePosition_);
    if (!got || *got == 0) break;
    done += static_cast<std::int64_t>(*got);
    filePosition_ += static_cast<std::int64_t>(*got);
  }
  return done;
}

void TBufferedFile::Seek(std::int64_t offset) {
  LastIndex = -1;
  ReadIndex = 0;
  // For a size of 1000, Seek(-769) goes to 231; an offset reaching before the start stops at 0.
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
