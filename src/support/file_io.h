#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {

// Whole-file reads and writes. Failures throw StreamError with the system's own messages.

// Reads the whole file into `bytes`, replacing its contents.
void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Creates or replaces the file at `path` and writes `bytes` to it.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes a private file in a shared folder: a file already there is removed first, then the new one
// is created exclusively, owner-only, without following a symbolic link planted under its name.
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

// Writes all bytes at `offset` of an open descriptor; returns false on any failure.
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset);

// Reads exactly `count` bytes at `offset`; returns the number read (less at the end of the file),
// or nothing on an input/output error.
std::optional<std::size_t> ReadUpTo(int fd, std::uint8_t* data, std::size_t count,
                                    std::uint64_t offset);

// The writes and syncs of an archive and of its journal: each one passes a fault point (see
// support/fault_points.h). A write armed to fail writes half of its bytes, as a torn write would.
bool GuardedWriteAt(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t offset);
// fdatasync, or fsync with `metadata` (a new file's size, a folder's names).
bool GuardedSync(int fd, bool metadata = false);
// Makes the names in the folder holding `path` durable (fsync of the folder).
bool GuardedSyncFolderOf(const std::string& path);
// Removes a file; false when it is there and cannot be removed.
bool GuardedRemove(const std::string& path);

}  // namespace tarvex
