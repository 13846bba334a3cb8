/*
 * Reads and writes whole files, and passes the writes, syncs and removals of an archive through
 * fault points. Files given from outside are opened, checked on the open file and only then read
 * to the end. Ordinary writes fill a TSafeFileWriter first and call Place last, while a private
 * file is removed and created anew. Reads and writes of whole files report failure by throwing
 * StreamError; the guarded operations return false instead, and the folder writes return a
 * TFolderWrite for a link or a kept file.
 */
#include "support/file_io.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/fault_points.h"
#include "support/file_copy.h"
#include "support/folders.h"
#include "support/safe_file_writer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

using platform::TFile;
using platform::Utf8Path;

// The size only reserves memory; the loop reads until a read gives 0 bytes, so a file that grew or
// shrank since is still read to its real end. For anything but a regular file the size is asked
// for only to see whether that fails.
void ReadAll(TFile& file, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (file.IsRegular()) {
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) throw StreamError::ReadFailed(errno);
    if (*size > 0) bytes.reserve(static_cast<std::size_t>(*size));
  } else if (!file.Size()) {
    throw StreamError::ReadFailed(errno);
  }
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::optional<std::size_t> got = file.Read(chunk, sizeof chunk);
    if (!got) throw StreamError::ReadFailed(errno);
    if (*got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + *got);
  }
}

void WriteAllAndClose(TFile& file, std::span<const std::uint8_t> bytes) {
  if (!file.WriteAt(bytes.data(), bytes.size(), 0)) throw StreamError::WriteFailed(errno);
  // Close is checked too, because some file systems report a failed write only then.
  if (!file.Close()) throw StreamError::WriteFailed(errno);
}

// Only another holder counts: a file system without lock support does not stop a write.
bool LockedElsewhere(TFile& file, platform::TLock lock) {
  return file.TryLock(lock) == platform::TLockResult::HeldElsewhere;
}

// Place() for a writer that keeps a file already there: false when one came after the writer
// looked.
bool Placed(TSafeFileWriter& writer) {
  // Only TFileExists becomes a result; a StreamError from Place goes on to the caller.
  try {
    writer.Place();
  } catch (const TFileExists&) {
    return false;
  }
  return true;
}

}  // namespace

std::optional<TFileId> FileIdOf(const TFile& file) {
  return file.Identity();
}

// Checks neither the kind of file nor a lock, unlike ReadWholeRegularFile.
void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  TFile file = platform::OpenFile(Utf8Path(path), platform::ReadOnly);
  if (!file.IsOpen()) throw StreamError::CannotOpen(path, errno);
  ReadAll(file, bytes);
}

// Works on the open file, so a rename of the path after the open cannot change what is judged. The
// lock is tried only once the kind and identity have passed. When a check throws, the file is
// still non-blocking.
void CheckOpenedRegularFile(TFile& file, const std::string& path,
                            const std::optional<TFileId>& refused) {
  const std::optional<TFileId> id = file.Identity();
  if (!id) throw StreamError::CannotOpen(path, errno);
  if (!file.IsRegular()) {
    // The path is looked up again only to choose the wording; the refusal itself is already
    // decided by the open file.
    throw StreamError::CannotOpenBecause(
        path, platform::StatusOf(Utf8Path(path), true).kind == platform::TKind::Folder
                  ? "it is a folder"
                  : "it is not a regular file");
  }
  if (refused && *id == *refused) throw StreamError::CannotOpen(path);
  if (LockedElsewhere(file, platform::TLock::Shared)) {
    throw StreamError::CannotOpenBecause(path, "it is in use");
  }
  // It was opened non-blocking so that a FIFO could not hang the open.
  file.SetBlocking();
}

TFile OpenRegularFileToRead(const std::string& path, const std::optional<TFileId>& refused) {
  TFile file = platform::OpenFile(
      Utf8Path(path), platform::ReadOnly | platform::NonBlocking | platform::OthersMayRead);
  if (!file.IsOpen()) throw StreamError::CannotOpen(path, errno);
  CheckOpenedRegularFile(file, path, refused);
  return file;
}

void ReadWholeRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                          const std::optional<TFileId>& refused) {
  TFile file = OpenRegularFileToRead(path, refused);
  ReadAll(file, bytes);
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    TExisting existing) {
  TWriteRules rules;
  rules.existing = existing;
  TSafeFileWriter writer(path, rules);
  // The bytes go in before Place, so a write that throws never reaches the step that puts the file
  // under its name.
  writer.WriteAt(0, bytes);
  writer.Place();
}

TOpenFolder::TOpenFolder(const std::string& folder, const std::string& shownPath)
    : folder_(platform::OpenFolder(Utf8Path(folder))) {
  if (!folder_.IsOpen()) throw StreamError::CannotCreate(shownPath, errno);
}

namespace {

// The file `name` in `folder` written by `write` through the safe writer, unless a symbolic
// link is in its place or, unless `existing` says to replace it, a file is there.
TFolderWrite WriteFileIn(const TOpenFolder& folder, const std::string& name,
                         const std::string& shownPath, const std::optional<TFileId>& refused,
                         TExisting existing, const std::function<void(TSafeFileWriter&)>& write) {
  // Cleared so that an errno read later is not left over from some earlier call.
  errno = 0;
  // The writer gets this same look through `rules.seen`, so it starts from the state that the link
  // check saw.
  const platform::TFolderEntry seen = platform::StatusIn(folder.file(), name);
  // Tested before a writer exists, so nothing is created beside a link.
  if (seen.kind == platform::TKind::SymbolicLink) return TFolderWrite::SymbolicLink;
  TWriteRules rules;
  rules.refused = refused;
  rules.existing = existing;
  rules.seen = seen;
  // An optional lets the try cover the construction alone: a TFileExists thrown by `write` would
  // not be taken for a file found at the start.
  std::optional<TSafeFileWriter> writer;
  try {
    writer.emplace(folder, name, shownPath, rules);
  } catch (const TFileExists&) {
    return TFolderWrite::Exists;
  }
  write(*writer);
  // The second chance to find a file there: one may have appeared while the bytes were being
  // written.
  if (!Placed(*writer)) return TFolderWrite::Exists;
  return TFolderWrite::Written;
}

}  // namespace

// The lambda may capture by reference because WriteFileIn calls it before returning.
TFolderWrite WriteWholeFileIn(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, std::span<const std::uint8_t> bytes,
                              const std::optional<TFileId>& refused, TExisting existing) {
  return WriteFileIn(folder, name, shownPath, refused, existing,
                     [&](TSafeFileWriter& writer) { writer.WriteAt(0, bytes); });
}

// Differs from the span overload only in CopyAt, which takes the bytes from the open source file;
// that file must stay open until this returns.
TFolderWrite WriteWholeFileIn(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, const TFileStretch& bytes,
                              const std::optional<TFileId>& refused, TExisting existing) {
  return WriteFileIn(folder, name, shownPath, refused, existing,
                     [&](TSafeFileWriter& writer) { writer.CopyAt(0, bytes); });
}

// Only a lock held elsewhere throws. Otherwise `held_` keeps whatever HoldForReplace gave for as
// long as this object lives.
TReplaceLock::TReplaceLock(const std::string& path) {
  bool heldElsewhere = false;
  held_ = platform::HoldForReplace(Utf8Path(path), heldElsewhere);
  if (heldElsewhere) throw StreamError::CannotCreateBecause(path, "it is in use");
}

// The order matters: the folder is checked first, then the old file is removed, then MustCreate
// makes the open fail if a file of that name has come back in between. The old file is gone before
// the new one is written, so a failed write does not restore it.
void WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string folder = platform::Utf8Of(Utf8Path(path).parent_path());
  // A bare name such as "key" has an empty parent path, which stands for the current folder.
  if (!MakePrivateFolder(folder.empty() ? "." : folder)) {
    throw StreamError::CannotCreateBecause(path, "its folder is not a private folder of this user");
  }
  // RemoveFile returns the error number itself, so errno is not used here; a missing file is as
  // good as a removed one.
  if (const int removed = platform::RemoveFile(Utf8Path(path)); removed != 0 && removed != ENOENT) {
    throw StreamError::CannotCreate(path, removed);
  }
  TFile file = platform::OpenFile(Utf8Path(path), platform::WriteOnly | platform::Create |
                                                      platform::MustCreate | platform::NoFollow |
                                                      platform::OwnerOnly);
  if (!file.IsOpen()) throw StreamError::CannotCreate(path, errno);
  WriteAllAndClose(file, bytes);
}

// Opened non-blocking so that a FIFO under this name is refused by the kind check instead of
// holding up the open. Blocking mode is put back before the read.
void ReadPrivateFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  TFile file = platform::OpenFile(Utf8Path(path),
                                  platform::ReadOnly | platform::NoFollow | platform::NonBlocking);
  if (!file.IsOpen()) throw StreamError::CannotOpen(path, errno);
  if (!file.IsRegular()) throw StreamError::CannotOpenBecause(path, "it is not a regular file");
  file.SetBlocking();
  ReadAll(file, bytes);
}

// The result is dropped, which lets the destructor of TRemoveFileOnExit call this with nothing to
// handle.
void RemoveFileIfPresent(const std::string& path) {
  platform::RemoveFile(Utf8Path(path));
}

bool FileExists(const std::string& path) {
  const platform::TKind kind = platform::StatusOf(Utf8Path(path), true).kind;
  return kind != platform::TKind::Missing && kind != platform::TKind::Folder;
}

// An empty regular file gives 0, which callers must tell apart from no value.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  const platform::TStatus status = platform::StatusOf(Utf8Path(path), true);
  if (status.kind != platform::TKind::Regular) return std::nullopt;
  return status.size;
}

bool GuardedWriteAt(TFile& file, const std::uint8_t* data, std::size_t count,
                    std::uint64_t offset) {
  if (faults::FaultHere()) {
    // Half rounds down, so 7 bytes write 3 and a single byte writes none. The kill comes after
    // this, to leave a torn write behind.
    file.WriteAt(data, count / 2, offset);
    faults::KillIfArmedToKill();
    errno = EIO;
    return false;
  }
  return file.WriteAt(data, count, offset);
}

// A fault here syncs nothing, and a kill ends the process before the sync.
bool GuardedSync(TFile& file, bool metadata) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    errno = EIO;
    return false;
  }
  return file.Sync(metadata);
}

bool GuardedSyncFolderOf(const std::string& path) {
  // Windows takes either separator.
  const char* separators = std::filesystem::path::preferred_separator == '/' ? "/" : "/\\";
  // Cuts the path to its folder: "/a/b" gives "/a", "b" gives ".", and "/b" gives "/" because the
  // root's own slash is kept.
  const std::size_t slash = path.find_last_of(separators);
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  TFile dir = platform::OpenFolder(Utf8Path(folder));
  // A folder that cannot be opened returns false without passing a fault point, so it does not
  // shift the count.
  if (!dir.IsOpen()) return false;
  return GuardedSync(dir, true);
}

// A file already missing counts as removed, so a removal can be repeated. An armed fault leaves
// the file in place.
bool GuardedRemove(const std::string& path) {
  if (faults::FaultHere()) {
    faults::KillIfArmedToKill();
    return false;
  }
  const int removed = platform::RemoveFile(Utf8Path(path));
  return removed == 0 || removed == ENOENT;
}

}  // namespace tarvex
