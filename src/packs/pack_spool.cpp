/*
 * Collects a payload in an unnamed file or in PackBuffer and hands it on to a reader or the
 * deflater. Whether file_ is open decides where the bytes are: size_ counts them in the file, the
 * buffer's own size in memory. Begin chooses the place, and a failed write moves the payload into
 * memory until the next Begin.
 */
#include "packs/pack_spool.h"

#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Left free on the disk besides the payload twice over.
constexpr std::uint64_t SpareBytes = std::uint64_t{64} << 20;

bool RoomForTwice(const std::optional<std::uint64_t>& freeSpace, std::uint64_t expected) {
  // Halving the free space avoids the overflow that doubling `expected` could cause. An expected
  // 100 MiB needs 264 MiB free; an unknown free space counts as no room.
  return freeSpace && *freeSpace >= SpareBytes && (*freeSpace - SpareBytes) / 2 >= expected;
}

platform::TPath FolderOf(const std::string& archivePath) {
  const platform::TPath folder = platform::Utf8Path(archivePath).parent_path();
  return folder.empty() ? platform::TPath(".") : folder;
}

}  // namespace

TPackSpool::TPackSpool(TVarConst& state) : state_(state) {}

void TPackSpool::Begin(std::uint64_t expected) {
  // Comes before the free space is asked for, so that an earlier payload's bytes no longer take up
  // room.
  Clear();
  const std::optional<std::uint64_t> freeSpace =
      state_.FreeSpaceOf ? state_.FreeSpaceOf(state_.WarFileName) : std::nullopt;
  if (!RoomForTwice(freeSpace, expected)) {
    file_ = {};
  } else if (!file_.IsOpen()) {
    file_ = platform::CreateUnnamedFile(FolderOf(state_.WarFileName));
  }
  if (!file_.IsOpen()) state_.PackBuffer.reserve(static_cast<std::size_t>(expected));
}

void TPackSpool::Take(const std::uint8_t* bytes, std::size_t count) {
  if (file_.IsOpen()) {
    if (GuardedWriteAt(file_, bytes, count, size_)) {
      size_ += count;
      return;
    }
    // The failed write may have left some bytes past size_; only the first size_ are moved, and
    // the whole piece is then appended in memory.
    MoveIntoMemory();
  }
  state_.PackBuffer.insert(state_.PackBuffer.end(), bytes, bytes + count);
}

void TPackSpool::TakeStretch(const TFileStretch& bytes) {
  if (bytes.count == 0) return;
  if (file_.IsOpen()) {
    if (CopyStretchAt(bytes, file_, size_)) {
      size_ += bytes.count;
      return;
    }
    // Whichever side of the copy failed, the stretch is read again from its start.
    MoveIntoMemory();
  }
  TByteBuffer& memory = state_.PackBuffer;
  const std::size_t start = memory.size();
  memory.resize(start + static_cast<std::size_t>(bytes.count));
  const std::optional<std::size_t> got = bytes.file->ReadAt(
      memory.data() + start, static_cast<std::size_t>(bytes.count), bytes.offset);
  if (!got || *got != bytes.count) {
    // Takes the added room back, so the buffer ends with the last whole piece.
    memory.resize(start);
    throw StreamError::ReadFailed();
  }
}

TDeflateInput TPackSpool::Input() const {
  if (file_.IsOpen()) return {&file_, {}, size_};
  return {nullptr, state_.PackBuffer, state_.PackBuffer.size()};
}

void TPackSpool::Clear() {
  state_.PackBuffer.clear();
  // A file that cannot be emptied is dropped; Begin can then make a new one.
  if (file_.IsOpen() && size_ > 0 && !file_.Truncate(0)) file_ = {};
  size_ = 0;
}

TPackPayloadReader TPackSpool::Reader() const {
  if (file_.IsOpen()) return TPackPayloadReader(file_, size_);
  return TPackPayloadReader(state_.PackBuffer);
}

void TPackSpool::MoveIntoMemory() {
  TByteBuffer& memory = state_.PackBuffer;
  memory.clear();
  memory.resize(static_cast<std::size_t>(size_));
  const std::optional<std::size_t> got = file_.ReadAt(memory.data(), memory.size(), 0);
  if (!got || *got != memory.size()) throw StreamError::ReadFailed();
  file_ = {};
  size_ = 0;
}

}  // namespace tarvex
