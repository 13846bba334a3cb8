#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/file_copy.h"
#include "support/stream_error.h"

namespace tarvex {

// A forward-reading byte source over one file, or over a stretch of a file that stays open
// elsewhere (an archive's entry where it lies), with a refillable buffer. The picture readers
// take header fields straight from Buffer, copy blocks out of it from ReadIndex on and move
// ReadIndex by hand.
//
// Invariant: Buffer[0..LastIndex] is the stretch of the file that ends just before the file's
// current position; Buffer[ReadIndex..LastIndex] are the unread bytes. ReadIndex may pass
// LastIndex once everything is consumed.
class TBufferedFile {
 public:
  static constexpr std::int32_t MinBufferSize = 65536;

  // Opens a regular file for reading, not shared with other openers while it is open. Throws
  // StreamError("Cannot open file ...") when it cannot.
  explicit TBufferedFile(const std::string& fileName);
  // Reads the stretch as if it were a whole file: offset 0 is its first byte and its count the
  // size. The file stays its holder's, who keeps it open while this source lives.
  explicit TBufferedFile(const TFileStretch& stretch);
  TBufferedFile(const TBufferedFile&) = delete;
  TBufferedFile& operator=(const TBufferedFile&) = delete;
  ~TBufferedFile() = default;

  // Makes up to `count` unread bytes available from ReadIndex on, reading as much of the file as
  // fits. Changes nothing when they are there already, when `count` is above BufferSize or when
  // the file has no more bytes. A failed read counts as a read of 0 bytes.
  void FillBuffer(std::int32_t count);

  // The next byte. Once the file has no more bytes this raises StreamError("Stream read error"):
  // a reader that runs out of bytes answers with its read-error result.
  std::uint8_t ReadByte() {
    if (ReadIndex > LastIndex) Refill();
    return Buffer[ReadIndex++];
  }

  // Discards the buffer and goes to `offset` from the start of the file when it is above 0, from
  // its end otherwise (0 is the end); then FillBuffer(1).
  void Seek(std::int64_t offset);

  // The file offset of the next unread byte.
  std::int64_t Position() const { return filePosition_ - (LastIndex + 1) + ReadIndex; }

  // Resizes the buffer to `size` (at least MinBufferSize) keeping the unread bytes, moved to the
  // front; does nothing when `size` would not hold them.
  void SetBufferSize(std::int32_t size);

  std::int64_t FileSize() const { return fileSize_; }
  // Whether the file's current position has reached its size: the buffer holds its end.
  bool AtEndOfFile() const { return filePosition_ >= fileSize_; }
  // The number of unread bytes in the buffer.
  std::int32_t Unread() const { return ReadIndex > LastIndex ? 0 : LastIndex - ReadIndex + 1; }
  // Refills an exhausted buffer; raises the read error when no byte can come.
  void Refill();
  // Delivers the next `count` bytes to `dest`: the unread bytes of the buffer first, then, when
  // more are wanted, straight from the file, leaving the buffer empty. Returns how many were
  // delivered, fewer only when the file ends or cannot be read.
  std::int64_t ReadDirect(std::uint8_t* dest, std::int64_t count);

  std::vector<std::uint8_t> Buffer;
  std::int32_t BufferSize = MinBufferSize;
  std::int32_t ReadIndex = 0;
  std::int32_t LastIndex = -1;

 private:
  // Up to `count` bytes at `position` of the file (or stretch) into `dest`.
  std::optional<std::size_t> ReadAt(std::uint8_t* dest, std::size_t count,
                                    std::int64_t position) const;

  platform::TFile file_;  // the file opened by name; unused for a stretch
  const platform::TFile* source_ = &file_;
  std::uint64_t base_ = 0;  // where offset 0 lies in source_
  std::int64_t fileSize_ = 0;
  std::int64_t filePosition_ = 0;
};

}  // namespace tarvex
