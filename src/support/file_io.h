#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tarvex {

// Whole-file reads and writes. Failures throw StreamError with the system's own messages.

// Which file a path or open file leads to: equal for a hard link or any other spelling of it.
using TFileId = platform::TFileId;

// The identity of an open file, or nothing when it cannot be determined.
std::optional<TFileId> FileIdOf(const platform::TFile& file);

// Reads the whole file into `bytes`, replacing its contents.
void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Opens a file given from outside to read, without waiting: "Cannot open file %s: it is a
// folder" ("it is not a regular file": a FIFO would block), "...: it is in use" when a holder of
// our exclusive lock has it, and "Cannot open file %s" when it is `refused`.
platform::TFile OpenRegularFileToRead(const std::string& path,
                                      const std::optional<TFileId>& refused = std::nullopt);

// The checks of OpenRegularFileToRead for a file opened non-blocking elsewhere; it is blocking
// afterwards.
void CheckOpenedRegularFile(platform::TFile& file, const std::string& path,
                            const std::optional<TFileId>& refused = std::nullopt);

// Reads a file given from outside whole into `bytes`, as ReadWholeFile does, with the checks of
// OpenRegularFileToRead.
void ReadWholeRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                          const std::optional<TFileId>& refused = std::nullopt);

// What a writer does with a regular file already at its target's name: replaces it in one step,
// or keeps it and writes nothing (the safe writer then throws TFileExists).
enum class TExisting { Replace, Keep };

// Writes `bytes` as the file at `path` through the safe writer (support/safe_file_writer.h): a
// file already there is replaced in one step, or left as it was when the write fails; anything
// but a regular file there is refused.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    TExisting existing = TExisting::Replace);

// An open folder to create files in, relative to it: a rename of the folder or a link planted in
// its place later does not redirect what is written.
class TOpenFolder {
 public:
  // Throws "Cannot create file %s: REASON" with `shownPath` when the folder cannot be opened.
  TOpenFolder(const std::string& folder, const std::string& shownPath);
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  const platform::TFile& file() const { return folder_; }

  // Set once a writer removed the new files that killed writers left here.
  mutable bool leftoversRemoved = false;

 private:
  platform::TFile folder_;
};

enum class TFolderWrite { Written, SymbolicLink, Exists };

// WriteWholeFile for the file `name` inside `folder`: a symbolic link in its place, dangling or
// not, is left alone and reported as SymbolicLink. The file `refused` (the open archive) is never
// replaced: "Cannot create file %s" with `shownPath`. With TExisting::Keep a file already there is
// left as it is and reported as Exists.
TFolderWrite WriteWholeFileIn(const TOpenFolder& folder, const std::string& name,
                              const std::string& shownPath, std::span<const std::uint8_t> bytes,
                              const std::optional<TFileId>& refused,
                              TExisting existing = TExisting::Replace);

// Holds our exclusive lock on the file at `path` while a writer replaces it (by renaming a new
// file over it, for instance). Nothing to lock when there is no file yet. Throws "Cannot create
// file %s" when another holder has the lock.
class TReplaceLock {
 public:
  explicit TReplaceLock(const std::string& path);
  TReplaceLock(const TReplaceLock&) = delete;
  TReplaceLock& operator=(const TReplaceLock&) = delete;

 private:
  platform::TFile held_;
};

// Writes a private file in a folder of the user's own, which is created (mode 0700) when missing
// and must be a folder, not a link, owned by the user with mode 0700, else "Cannot create file
// %s". A file already there is removed first, then the new one is created exclusively,
// owner-only, without following a symbolic link planted under its name.
void WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Reads a file written by WritePrivateFile; a symbolic link in its place is refused.
void ReadPrivateFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Removes the file if it is there; a missing file is not an error.
void RemoveFileIfPresent(const std::string& path);

// Removes the file at the end of the scope, whatever way the scope ends: the working file lives
// only within the command that wrote it.
class TRemoveFileOnExit {
 public:
  explicit TRemoveFileOnExit(std::string path) : path_(std::move(path)) {}
  TRemoveFileOnExit(const TRemoveFileOnExit&) = delete;
  TRemoveFileOnExit& operator=(const TRemoveFileOnExit&) = delete;
  ~TRemoveFileOnExit() { Remove(); }
  void Remove() const { RemoveFileIfPresent(path_); }

 private:
  std::string path_;
};

// True for anything of that name but a folder.
bool FileExists(const std::string& path);

// The size of the regular file at `path`, or nothing when it cannot be determined.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// The writes and syncs of an archive and of its journal: each one passes a fault point (see
// support/fault_points.h). A write armed to fail writes half of its bytes, as a torn write would.
bool GuardedWriteAt(platform::TFile& file, const std::uint8_t* data, std::size_t count,
                    std::uint64_t offset);
// The data on the disk, and with `metadata` also a new file's size and a folder's names (see
// platform::TFile::Sync).
bool GuardedSync(platform::TFile& file, bool metadata = false);
// Makes the names in the folder holding `path` durable (a sync of the folder; nothing to do on
// Windows).
bool GuardedSyncFolderOf(const std::string& path);
// Removes a file; false when it is there and cannot be removed.
bool GuardedRemove(const std::string& path);

}  // namespace tarvex
