#include "archive/war_file.h"

#include <cerrno>
#include <limits>

#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

std::unique_ptr<TWarFile> TWarFile::OpenExclusive(const std::string& path) {
  // Windows refuses every other open (share mode 0); POSIX takes the exclusive lock.
  platform::TFile file =
      platform::OpenFile(platform::Utf8Path(path), platform::ReadWrite | platform::OthersNone);
  if (!file.IsOpen()) throw StreamError::CannotOpen(path, errno);
  if (file.TryLock(platform::TLock::Exclusive) != platform::TLockResult::Locked) {
    throw StreamError::CannotOpenBecause(path, "it is in use");
  }
  return std::unique_ptr<TWarFile>(new TWarFile(std::move(file), path));
}

std::unique_ptr<TWarFile> TWarFile::OpenShared(const std::string& path) {
  // Windows lets other readers in beside this one and no writer; POSIX takes the shared lock.
  platform::TFile file =
      platform::OpenFile(platform::Utf8Path(path), platform::ReadOnly | platform::OthersMayRead);
  if (!file.IsOpen()) throw StreamError::CannotOpen(path, errno);
  switch (file.TryLock(platform::TLock::Shared)) {
    case platform::TLockResult::Locked:
      break;
    case platform::TLockResult::HeldElsewhere:
      throw StreamError::CannotOpenBecause(path, "it is in use");
    case platform::TLockResult::NotSupported:
      throw StreamError::CannotOpen(path);
  }
  return std::unique_ptr<TWarFile>(new TWarFile(std::move(file), path));
}

std::int64_t TWarFile::Size() const {
  const std::optional<std::uint64_t> size = file_.Size();
  if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw StreamError::ReadFailed();
  }
  return static_cast<std::int64_t>(*size);
}

std::size_t TWarFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
  if (offset < 0) throw StreamError::ReadFailed();
  auto got = file_.ReadAt(bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset));
  if (!got) throw StreamError::ReadFailed(errno);
  return *got;
}

void TWarFile::ReadExactlyAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
  if (ReadAt(offset, bytes) != bytes.size()) throw StreamError::ReadFailed();
}

void TWarFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (offset < 0 ||
      !GuardedWriteAt(file_, bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset))) {
    throw StreamError::WriteFailed(errno);
  }
}

void TWarFile::CopyInAt(std::int64_t offset, const TFileStretch& from) {
  if (from.count == 0) return;
  if (offset < 0 || !GuardedCopyAt(from, file_, static_cast<std::uint64_t>(offset))) {
    throw StreamError::WriteFailed(errno);
  }
}

TFileStretch TWarFile::StretchAt(std::int64_t offset, std::int64_t count) const {
  if (offset < 0 || count < 0 || offset > Size() - count) throw StreamError::ReadFailed();
  return {&file_, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(count)};
}

void TWarFile::SyncData() {
  if (!GuardedSync(file_)) throw StreamError::WriteFailed(errno);
}

void TWarFile::Truncate(std::int64_t size) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    throw StreamError::WriteFailed();
  }
  if (size < 0 || !file_.Truncate(static_cast<std::uint64_t>(size))) {
    throw StreamError::WriteFailed(errno);
  }
}

TWarFile::TIdentity TWarFile::Identity() const {
  const std::optional<TFileId> identity = FileIdOf(file_);
  if (!identity) throw StreamError::ReadFailed();
  return *identity;
}

}  // namespace tarvex
