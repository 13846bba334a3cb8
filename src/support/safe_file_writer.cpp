/*
 * Writes a file under a random hidden name beside its target and renames it into place once it is
 * complete. Both constructors end in Open(), which checks the target, takes hold of an existing
 * one, clears leftovers of dead processes and creates the new file. WriteAt() and CopyAt() then
 * fill it at given offsets, and Place() syncs, sets permissions, closes and renames, in that
 * order. The flag placed_ tells the destructor whether the hidden file is still its own to remove.
 */
#include "support/safe_file_writer.h"

#include <cerrno>
#include <cstdlib>
#include <random>

#include "support/fault_points.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

constexpr const char* NewFileSuffix = ".tarvex-new";
// Room for the rest of a new file's name within the 255 bytes a file system allows a name.
constexpr std::size_t MaxNamePart = 200;

// One generator per thread, so no lock is needed; the process id is mixed into the seed so that
// two processes differ even if the random device gives both the same numbers.
std::uint64_t RandomTag() {
  static thread_local std::mt19937_64 pick = [] {
    std::random_device seed;
    return std::mt19937_64((std::uint64_t{seed()} << 32) ^ seed() ^
                           static_cast<std::uint64_t>(platform::ProcessId()));
  }();
  return pick();
}

// A fault point of the writer: a write armed to fail writes half of its bytes, as a full disk
// would, and the kill comes after that half.
bool FaultHereWith(int error) {
  if (!faults::FaultHere()) return false;
  faults::KillIfArmedToKill();
  errno = error;
  return true;
}

}  // namespace

std::string NewFileName(const std::string& name, long pid, std::uint64_t tag) {
  std::string part = name;
  if (part.size() > MaxNamePart) {
    // A two-byte character at bytes 199 and 200 makes part[200] a continuation byte, so cut drops
    // to 199 and the whole character goes.
    std::size_t cut = MaxNamePart;
    // Not inside a character of UTF-8.
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
    part.resize(cut);
  }
  return "." + part + "." + std::to_string(pid) + "-" + std::to_string(tag % 1000000000) +
         NewFileSuffix;
}

void RemoveLeftNewFiles(const TOpenFolder& folder) {
  if (folder.leftoversRemoved) return;
  folder.leftoversRemoved = true;
  const std::string suffix = NewFileSuffix;
  for (const std::string& name : platform::NamesIn(folder.file())) {
    if (name.size() <= suffix.size() || name[0] != '.' || !name.ends_with(suffix)) continue;
    const std::string rest = name.substr(0, name.size() - suffix.size());
    // The last dot and the last dash frame the process id, whatever the name itself holds:
    // ".a-b.txt.4711-12" gives 4711, as the tag after the dash is digits only.
    const std::size_t dot = rest.rfind('.');
    const std::size_t dash = rest.rfind('-');
    if (dot == std::string::npos || dash == std::string::npos || dash < dot + 2) continue;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str() + dot + 1, &end, 10);
    if (end != rest.c_str() + dash || pid <= 0) continue;
    // A live process may still be writing its file, and another writer of this process too, so
    // both are left; a leftover whose id is in use again stays until that process has ended.
    if (pid != platform::ProcessId() && platform::ProcessIsGone(pid)) {
      platform::RemoveFileIn(folder.file(), name);
    }
  }
}

TFolderAndName SplitTargetPath(const std::string& path) {
  const std::filesystem::path asPath = platform::Utf8Path(path);
  // "out/a.txt" gives "out" and "a.txt"; "out/" gives an empty name, which CheckWriteTarget
  // refuses.
  std::string folder = platform::Utf8Of(asPath.parent_path());
  return {folder.empty() ? std::string(".") : folder, platform::Utf8Of(asPath.filename())};
}

TWriteTarget CheckWriteTarget(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, const std::optional<TFileId>& refused,
                              const std::optional<platform::TFolderEntry>& seen) {
  if (name.empty() || name == "." || name == "..") {
    throw StreamError::CannotCreateBecause(shownPath, "it is a folder");
  }
  errno = 0;
  const platform::TFolderEntry entry = seen ? *seen : platform::StatusIn(folder.file(), name);
  TWriteTarget target;
  switch (entry.kind) {
    case platform::TKind::Missing:
      return target;
    case platform::TKind::Regular:
      break;
    case platform::TKind::Folder:
      throw StreamError::CannotCreateBecause(shownPath, "it is a folder");
    case platform::TKind::SymbolicLink:
      throw StreamError::CannotCreateBecause(shownPath, "it is a symbolic link");
    case platform::TKind::Other:
      throw StreamError::CannotCreateBecause(
          shownPath, "it is not a regular file (a device, a FIFO or a socket)");
  }
  target.exists = true;
  target.permissions = entry.permissions;
  if (refused) {
    // Never waits: it was a regular file a moment ago, and a FIFO swapped in meanwhile does not
    // hang a non-blocking open.
    const platform::TFile there = platform::OpenFileIn(
        folder.file(), name, platform::ReadOnly | platform::NoFollow | platform::NonBlocking);
    if (there.IsOpen() && there.Identity() == refused) {
      throw StreamError::CannotCreate(shownPath);
    }
  }
  return target;
}

// The folder is kept by reference, so it must outlive the writer.
TSafeFileWriter::TSafeFileWriter(const TOpenFolder& folder, std::string name, std::string shownPath,
                                 TWriteRules rules)
    : folder_(folder),
      name_(std::move(name)),
      shown_(std::move(shownPath)),
      rules_(std::move(rules)) {
  Open();
}

TSafeFileWriter::TSafeFileWriter(const std::string& path, TWriteRules rules)
    : TSafeFileWriter(SplitTargetPath(path), path, std::move(rules)) {}

// ownFolder_ is declared before folder_, and members are initialised in that order; the reference
// would otherwise bind through a pointer not yet set.
TSafeFileWriter::TSafeFileWriter(const TFolderAndName& parts, const std::string& path,
                                 TWriteRules rules)
    : ownFolder_(std::make_unique<TOpenFolder>(parts.folder, path)),
      folder_(*ownFolder_),
      name_(parts.name),
      shown_(path),
      rules_(std::move(rules)) {
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
    throw StreamError::CannotCreateBecause(path, "it is a folder");
  }
  Open();
}

void TSafeFileWriter::Open() {
  target_ = CheckWriteTarget(folder_, name_, shown_, rules_.refused, rules_.seen);
  if (target_.exists && rules_.existing == TExisting::Keep) throw TFileExists(shown_);
  if (target_.exists) {
    bool heldElsewhere = false;
    held_ =
        platform::HoldForReplace(folder_.file().Path() / platform::Utf8Path(name_), heldElsewhere);
    if (heldElsewhere) throw StreamError::CannotCreateBecause(shown_, "it is in use");
  }
  RemoveLeftNewFiles(folder_);
  // Private while it is written when it takes another file's permissions (the bytes may be
  // those of a private file); otherwise made as any new file is, the umask applied.
  const bool given = target_.exists || rules_.permissions;
  // EEXIST means the random name is taken, so another tag is tried, up to 100 times; on any other
  // error the loop ends with errno kept for the message.
  for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
    newName_ = NewFileName(name_, platform::ProcessId(), RandomTag());
    file_ = platform::OpenFileIn(folder_.file(), newName_,
                                 platform::ReadWrite | platform::Create | platform::MustCreate |
                                     platform::NoFollow | (given ? platform::OwnerOnly : 0u));
    if (!file_.IsOpen() && errno != EEXIST) break;
  }
  if (!file_.IsOpen()) throw StreamError::CannotCreate(shown_, errno);
}

// Also cleans up after a Place() that failed before its rename. The file is closed first because
// Windows may refuse to remove an open one.
TSafeFileWriter::~TSafeFileWriter() {
  if (placed_) return;
  file_.Close();
  if (!newName_.empty()) platform::RemoveFileIn(folder_.file(), newName_);
}

void TSafeFileWriter::Fail(int error) const {
  throw StreamError::CannotCreate(shown_, error == 0 ? EIO : error);
}

void TSafeFileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (faults::FaultHere()) {
    file_.WriteAt(bytes.data(), bytes.size() / 2, offset);
    faults::KillIfArmedToKill();
    Fail(ENOSPC);
  }
  if (!file_.WriteAt(bytes.data(), bytes.size(), offset)) Fail(errno);
}

void TSafeFileWriter::CopyAt(std::uint64_t offset, const TFileStretch& bytes) {
  if (bytes.count == 0) return;
  if (faults::FaultHere()) {
    CopyStretchAt({bytes.file, bytes.offset, bytes.count / 2}, file_, offset);
    faults::KillIfArmedToKill();
    Fail(ENOSPC);
  }
  // Cleared so that a copy failing without setting errno is reported as EIO through Fail() and not
  // as some older error.
  errno = 0;
  if (!CopyStretchAt(bytes, file_, offset)) Fail(errno);
}

void TSafeFileWriter::Place() {
  if (placed_ || !file_.IsOpen()) Fail(EBADF);
  // The data must reach the disk before the rename: a crash could otherwise leave the target's
  // name on an incomplete file with the old one gone.
  if (rules_.sync == TSyncRule::Always || target_.exists) {
    if (!GuardedSync(file_, true)) Fail(errno);
  }
  // The rule's permissions win over those of the replaced file; with neither, the file keeps those
  // it was created with.
  if (const auto permissions = rules_.permissions ? rules_.permissions : target_.permissions) {
    if (!platform::GivePermissions(file_, *permissions)) Fail(errno);
  }
  // Delayed write errors of some file systems come with the close; Windows renames no open file.
  if (!file_.Close()) Fail(errno);
  if (FaultHereWith(EIO)) Fail(EIO);
  if (rules_.existing == TExisting::Keep) {
    // A file that came to the name meanwhile is kept too.
    const int moved = platform::RenameNoReplaceIn(folder_.file(), newName_, name_);
    if (moved == EEXIST) throw TFileExists(shown_);
    if (moved != 0) Fail(moved);
  } else if (const int moved = platform::ReplaceFileIn(folder_.file(), newName_, name_);
             moved != 0) {
    Fail(moved);
  }
  // From here the hidden name is gone and the destructor must not remove anything; a failed folder
  // sync below still throws, but the new file stays.
  placed_ = true;
  held_.Close();
  // A rename changes the folder, not the file, so it is sure to survive a crash only once the
  // folder is synced too.
  if (rules_.sync == TSyncRule::Always) {
    platform::TFile folder = platform::OpenFolder(folder_.file().Path());
    if (FaultHereWith(EIO) || !folder.IsOpen() || !folder.Sync(true)) {
      throw StreamError::CannotCreateBecause(shown_,
                                             "it was written, but its folder cannot be synced");
    }
  }
}

}  // namespace tarvex
