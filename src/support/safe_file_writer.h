#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"
#include "support/file_copy.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex {

// The one writer of files outside the archive: extracted entries, exported pictures, decoded
// PNGs, the demo archive, compacted copies. The bytes go into a new hidden file beside the
// target; Place() puts it at the target's name in one step. Until then, and whenever the write
// fails, the old file of that name stays exactly as it was; a writer that ends without Place()
// removes its new file, and one that was killed leaves it for the next writer in that folder,
// which removes it.
//
// Only a regular file or nothing may be at the target's name: a folder, a symbolic link, a
// device, a FIFO or a socket is refused at once, without opening it (an open of a FIFO would
// wait for a writer).

enum class TSyncRule {
  // Synced only when it replaces a file: a name that did not exist loses nothing in a crash.
  WhenReplacing,
  // Always synced, with its folder after the rename: copies that are worth their wait.
  Always,
};

struct TWriteRules {
  TSyncRule sync = TSyncRule::WhenReplacing;
  // The permissions of the new file; without them it takes those of the file it replaces, or a
  // new file's when there is none.
  std::optional<platform::TPermissions> permissions;
  // A file that is never replaced (the open archive): "Cannot create file %s".
  std::optional<TFileId> refused;
  // With Keep a regular file at the target's name, there when the writer opens or put there
  // before Place(), is left as it is: TFileExists.
  TExisting existing = TExisting::Replace;
  // What the caller found at the target's name a moment ago (StatusIn in the same folder), which
  // the writer then takes for its own look instead of asking the system again.
  std::optional<platform::TFolderEntry> seen;
};

// "Cannot create file SHOWN: it exists", from a writer told to keep an existing file.
class TFileExists : public StreamError {
 public:
  explicit TFileExists(const std::string& shownPath)
      : StreamError("Cannot create file " + shownPath, std::string("it exists")) {}
};

// What is at a target's name, once it passed the checks.
struct TWriteTarget {
  bool exists = false;
  std::optional<platform::TPermissions> permissions;
};

// The checks of the writer alone, for writers that make their new file themselves (the pack
// file): throws "Cannot create file SHOWN: it is a folder" (a symbolic link, not a regular
// file, in use), or "Cannot create file SHOWN" for the refused file.
TWriteTarget CheckWriteTarget(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath,
                              const std::optional<TFileId>& refused = std::nullopt,
                              const std::optional<platform::TFolderEntry>& seen = std::nullopt);

// The folder and the name of a path as a writer opens them: "." for a bare name.
struct TFolderAndName {
  std::string folder;
  std::string name;
};
TFolderAndName SplitTargetPath(const std::string& path);

class TSafeFileWriter {
 public:
  // The file `name` inside `folder`. Throws StreamError "Cannot create file SHOWN: WHY" when the
  // target is refused or the new file cannot be made.
  TSafeFileWriter(const TOpenFolder& folder, std::string name, std::string shownPath,
                  TWriteRules rules = {});
  // The file at `path`, shown as it is.
  explicit TSafeFileWriter(const std::string& path, TWriteRules rules = {});
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;
  ~TSafeFileWriter();

  // Writes at `offset` of the new file; throws "Cannot create file SHOWN: REASON".
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Copies a stretch of another open file to `offset`, the bytes never in our memory.
  void CopyAt(std::uint64_t offset, const TFileStretch& bytes);
  // The new file, for a writer that reads back what it wrote.
  platform::TFile& File() { return file_; }

  bool ReplacesAFile() const { return target_.exists; }

  // Syncs the new file as the rule says, gives it its permissions and renames it over the
  // target. Throws StreamError on failure; the target is then as it was.
  void Place();

 private:
  TSafeFileWriter(const TFolderAndName& parts, const std::string& path, TWriteRules rules);
  void Open();
  [[noreturn]] void Fail(int error) const;

  std::unique_ptr<TOpenFolder> ownFolder_;
  const TOpenFolder& folder_;
  std::string name_;
  std::string shown_;
  TWriteRules rules_;
  TWriteTarget target_;
  platform::TFile held_;  // the target, with our exclusive lock, until it is replaced
  std::string newName_;
  platform::TFile file_;
  bool placed_ = false;
};

// The hidden name of a writer's new file for `name`, made by process `pid`: "." NAME "." PID "-"
// TAG ".tarvex-new". A writer removes those left in its folder by processes that are gone.
std::string NewFileName(const std::string& name, long pid, std::uint64_t tag);
void RemoveLeftNewFiles(const TOpenFolder& folder);

}  // namespace tarvex
