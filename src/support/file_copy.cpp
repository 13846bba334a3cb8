/*
 * Copies stretches of bytes between open files, by the kernel or through a buffer, and opens
 * source files for such copies. Offsets are checked before the first byte moves, then each loop
 * advances by what was really copied, as one step may move less than asked. The kernel copy can
 * hand its remainder over to the buffer. The guarded copy takes the buffer from the start.
 */
#include "support/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "support/fault_points.h"
#include "support/page_buffer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

constexpr std::uint64_t MaxOffset =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Subtracts from MaxOffset rather than adding to an offset, so the test itself cannot wrap around.
// Both ends of the copy must fit a signed 64-bit offset, and a null file is refused even for a
// count of 0.
bool FitsOffsets(const TFileStretch& from, std::uint64_t offset) {
  return from.file != nullptr && from.offset <= MaxOffset &&
         from.count <= MaxOffset - from.offset && offset <= MaxOffset &&
         from.count <= MaxOffset - offset;
}

bool CopyThroughBuffer(const platform::TFile& from, std::uint64_t in, platform::TFile& to,
                       std::uint64_t out, std::uint64_t count) {
  constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
  // Kept between copies: a pack's entries are copied one by one, and a fresh buffer for each was
  // mapped, faulted in and unmapped again every time.
  thread_local TPageBuffer chunk(ChunkBytes);
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, ChunkBytes));
    const std::optional<std::size_t> got = from.ReadAt(chunk.data(), want, in);
    // Bytes are still wanted here, so a read of 0 means the source ended early. What was already
    // written stays in the target.
    if (!got || *got == 0) return false;
    if (!to.WriteAt(chunk.data(), *got, out)) return false;
    in += *got;
    out += *got;
    count -= *got;
  }
  return true;
}

}  // namespace

bool CopyStretchAt(const TFileStretch& from, platform::TFile& to, std::uint64_t offset) {
  if (!FitsOffsets(from, offset)) return false;
  std::uint64_t in = from.offset;
  std::uint64_t out = offset;
  std::uint64_t count = from.count;
  while (count > 0) {
    // 1 GiB fits a 32-bit size_t, so the cast below loses nothing; a stretch of 5 GiB takes at
    // least five steps.
    constexpr std::uint64_t StepBytes = std::uint64_t{1} << 30;
    const std::optional<std::size_t> put = platform::CopyInKernel(
        *from.file, in, to, out, static_cast<std::size_t>(std::min(count, StepBytes)));
    // errno must be looked at before any other call can change it. `in`, `out` and `count` already
    // stand past the finished steps, so the buffer goes on from there.
    if (!put) {
      // The system cannot copy between these two files.
      if (errno == ENOSYS) return CopyThroughBuffer(*from.file, in, to, out, count);
      return false;
    }
    if (*put == 0) return false;  // the source ended early
    in += *put;
    out += *put;
    count -= *put;
  }
  return true;
}

bool CopyStretchThroughBuffer(const TFileStretch& from, platform::TFile& to, std::uint64_t offset) {
  if (!FitsOffsets(from, offset)) return false;
  return CopyThroughBuffer(*from.file, from.offset, to, offset, from.count);
}

bool GuardedCopyAt(const TFileStretch& from, platform::TFile& to, std::uint64_t offset) {
  if (faults::FaultHere()) {
    // An odd count rounds down: 7 bytes copy 3. The result is ignored because the operation fails
    // either way.
    CopyStretchThroughBuffer({from.file, from.offset, from.count / 2}, to, offset);
    faults::KillIfArmedToKill();
    // Set last, so that the caller sees EIO whatever the half copy left in errno.
    errno = EIO;
    return false;
  }
  return CopyStretchThroughBuffer(from, to, offset);
}

// The opener throws on a refused file, so the body runs only with an open one. Whole() points at
// `file_`, so this object must outlive the stretches it gives out.
TSourceFile::TSourceFile(const std::string& path, const std::optional<TFileId>& refused)
    : file_(OpenRegularFileToRead(path, refused)) {
  const std::optional<std::uint64_t> size = file_.Size();
  if (!size) throw StreamError::CannotOpen(path, errno);
  size_ = *size;
}

}  // namespace tarvex
