#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "support/file_copy.h"
#include "support/file_io.h"

namespace tarvex {

// The open archive: one handle, read and write, held exclusively. While it is open no other
// opener of ours gets the file (flock on POSIX, share mode 0 on Windows).
class TWarFile {
 public:
  // Throws StreamError "Cannot open file %s" when the file cannot be opened or is held elsewhere,
  // "Cannot open file %s: it is a folder" or "...: it is not a regular file" (a FIFO, a device),
  // without waiting, for what is no archive at all.
  static std::unique_ptr<TWarFile> OpenExclusive(const std::string& path);

  // Read-only, beside other readers: a shared lock, which no writer of ours gets past. Throws
  // "Cannot open file %s: it is in use" while a writer holds the file, "Cannot open file %s" when
  // it cannot be opened for reading, and refuses what is not a regular file as OpenExclusive does.
  // Every write through it fails with "Stream write error".
  static std::unique_ptr<TWarFile> OpenShared(const std::string& path);

  TWarFile(const TWarFile&) = delete;
  TWarFile& operator=(const TWarFile&) = delete;
  ~TWarFile() = default;

  // The current size of the file; throws "Stream read error" when it cannot be determined.
  std::int64_t Size() const;

  // Reads up to bytes.size() bytes at `offset`; returns the count read (short at the end of the
  // file). Throws "Stream read error" on an input/output error.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) const;

  // Reads exactly bytes.size() bytes or throws "Stream read error".
  void ReadExactlyAt(std::int64_t offset, std::span<std::uint8_t> bytes) const;

  // Writes all bytes at `offset` or throws "Stream write error".
  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes);

  // Copies the stretch of another file to `offset`, the bytes never in our memory, or throws
  // "Stream write error" (also when the other file ends early).
  void CopyInAt(std::int64_t offset, const TFileStretch& from);

  // `count` bytes from `offset` of this file, to copy elsewhere while it stays open; throws
  // "Stream read error" when they do not lie inside the file.
  TFileStretch StretchAt(std::int64_t offset, std::int64_t count) const;

  // Makes what was written durable; throws "Stream write error" when that fails.
  void SyncData();

  // Cuts the file back to `size` bytes; throws "Stream write error" when that fails.
  void Truncate(std::int64_t size);

  // Device and inode of the open file, whatever path it was opened by: what a journal names its
  // archive by, and how other files are told apart from it. Throws "Stream read error" when it
  // cannot be determined.
  using TIdentity = TFileId;
  TIdentity Identity() const;

  // For copies the system makes between files; the file stays ours.
  const platform::TFile& File() const { return file_; }

  // The path as given to the open.
  const std::string& Path() const { return path_; }
  // The path of the file itself, with every symbolic link on the way followed, as it was at the
  // open; the path as given where it names the same file in the same folder, or where the
  // system cannot tell. The journal lies beside it, whichever spelling opened the archive.
  const std::string& ResolvedPath() const { return resolvedPath_; }

  // False for an archive opened with OpenShared, whose every write fails.
  bool Writable() const { return writable_; }

  // How many names (hard links) the file has now; throws "Stream read error" when that cannot
  // be determined.
  std::uint64_t NameCount() const;
  // The user owning the file (platform::OwnershipOf); throws "Stream read error" likewise.
  std::uint64_t Owner() const;

 private:
  TWarFile(platform::TFile file, std::string path, std::string resolvedPath, bool writable)
      : file_(std::move(file)),
        path_(std::move(path)),
        resolvedPath_(std::move(resolvedPath)),
        writable_(writable) {}
  platform::TFile file_;
  std::string path_;
  std::string resolvedPath_;
  bool writable_;
};

}  // namespace tarvex
