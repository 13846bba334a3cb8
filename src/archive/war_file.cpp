/*
 * Opens an archive under a lock and then reads, writes, copies and cuts it at absolute offsets
 * through one handle. Both openers keep the same order: open without waiting, refuse what is not a
 * regular file, take the lock, resolve the path, and only then build the object, so a TWarFile in
 * hand is already locked. Failures of the system calls come back as StreamError, with errno where
 * there is one.
 */
#include "archive/war_file.h"

#include <cerrno>
#include <limits>

#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Opens the archive without waiting (a FIFO in its place would block the open) and refuses
// anything but a regular file before a journal is ever made beside it.
platform::TFile OpenRegular(const std::string& path, unsigned flags) {
  const platform::TPath asPath = platform::Utf8Path(path);
  platform::TFile file = platform::OpenFile(asPath, flags | platform::NonBlocking);
  platform::TKind kind = platform::TKind::Regular;
  if (!file.IsOpen()) {
    // Taken at once, because the StatusOf call below may overwrite errno.
    const int error = errno;
    kind = platform::StatusOf(asPath, true).kind;
    // A missing or regular file keeps the reason the open itself gave, such as a denied
    // permission. Other kinds fall through and are refused by what they are.
    if (kind == platform::TKind::Regular || kind == platform::TKind::Missing) {
      throw StreamError::CannotOpen(path, error);
    }
  } else if (!file.IsRegular()) {
    // The path is looked up again only to word the refusal. Should it name a regular file by now,
    // the kind still becomes Other, so the handle just opened is refused either way.
    kind = platform::StatusOf(asPath, true).kind == platform::TKind::Folder
               ? platform::TKind::Folder
               : platform::TKind::Other;
  }
  if (kind == platform::TKind::Folder) throw StreamError::CannotOpenBecause(path, "it is a folder");
  if (kind != platform::TKind::Regular) {
    throw StreamError::CannotOpenBecause(path, "it is not a regular file");
  }
  // Not waiting was wanted for the open alone.
  file.SetBlocking();
  return file;
}

// Where the archive itself lies, every symbolic link on the way followed: its journal goes beside
// that, whatever spelling opened it. The spelling given is kept where it names the same file in
// the same folder.
std::string ResolvedPathOf(const platform::TFile& file, const std::string& path) {
  const platform::TPath given = platform::Utf8Path(path);
  const platform::TPath resolved = platform::FinalPathOf(file, given);
  if (resolved.empty()) return path;
  if (given.filename() == resolved.filename()) {
    // An equal file name is not enough. If `link` leads to folder `real`, then link/WAR.DIR and
    // real/WAR.DIR share one folder identity and the given spelling stays. If WAR.DIR is itself a
    // link to a WAR.DIR elsewhere, the identities differ and the resolved path is returned.
    const std::optional<TFileId> givenFolder = platform::OpenFolder(given.parent_path()).Identity();
    const std::optional<TFileId> resolvedFolder =
        platform::OpenFolder(resolved.parent_path()).Identity();
    if (givenFolder && resolvedFolder && *givenFolder == *resolvedFolder) return path;
  }
  return platform::Utf8Of(resolved);
}

}  // namespace

std::unique_ptr<TWarFile> TWarFile::OpenExclusive(const std::string& path) {
  // Windows refuses every other open (share mode 0); POSIX takes the exclusive lock.
  platform::TFile file = OpenRegular(path, platform::ReadWrite | platform::OthersNone);
  // Where locking is not supported the open is refused too, as exclusive use could not be
  // promised.
  if (file.TryLock(platform::TLock::Exclusive) != platform::TLockResult::Locked) {
    throw StreamError::CannotOpenBecause(path, "it is in use");
  }
  // Resolved in a statement of its own: inside the constructor call, `file` might already have
  // been moved from.
  std::string resolved = ResolvedPathOf(file, path);
  return std::unique_ptr<TWarFile>(new TWarFile(std::move(file), path, std::move(resolved), true));
}

std::unique_ptr<TWarFile> TWarFile::OpenShared(const std::string& path) {
  // Windows lets other readers in beside this one and no writer; POSIX takes the shared lock.
  platform::TFile file = OpenRegular(path, platform::ReadOnly | platform::OthersMayRead);
  switch (file.TryLock(platform::TLock::Shared)) {
    case platform::TLockResult::Locked:
      break;
    case platform::TLockResult::HeldElsewhere:
      throw StreamError::CannotOpenBecause(path, "it is in use");
    case platform::TLockResult::NotSupported:
      throw StreamError::CannotOpen(path);
  }
  std::string resolved = ResolvedPathOf(file, path);
  return std::unique_ptr<TWarFile>(new TWarFile(std::move(file), path, std::move(resolved), false));
}

std::int64_t TWarFile::Size() const {
  const std::optional<std::uint64_t> size = file_.Size();
  // A size beyond the signed range would turn negative in the cast, so it counts as unreadable.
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
  // A short count means the end of the file was met, so there is no errno to pass on.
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
  // Written as a subtraction because offset + count could overflow. With a size of 100 and a count
  // of 40, offset 60 passes and 61 is refused.
  if (offset < 0 || count < 0 || offset > Size() - count) throw StreamError::ReadFailed();
  // The stretch points at this object's own handle, so it must not outlive the TWarFile.
  return {&file_, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(count)};
}

void TWarFile::SyncData() {
  if (!GuardedSync(file_)) throw StreamError::WriteFailed(errno);
}

void TWarFile::Truncate(std::int64_t size) {
  // The fault point stands before the cut, so a fault thrown here leaves the file at its old
  // length.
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

namespace tarvex {

std::uint64_t TWarFile::NameCount() const {
  const std::optional<platform::TFileOwnership> ownership = platform::OwnershipOf(file_);
  if (!ownership) throw StreamError::ReadFailed();
  return ownership->names;
}

std::uint64_t TWarFile::Owner() const {
  const std::optional<platform::TFileOwnership> ownership = platform::OwnershipOf(file_);
  if (!ownership) throw StreamError::ReadFailed();
  return ownership->owner;
}

}  // namespace tarvex
