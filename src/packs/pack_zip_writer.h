#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "support/stream_error.h"

namespace tarvex {

// Told the share (0 to 100) of the entry's bytes taken so far, whenever it changes; returns true
// to cancel the addition.
using TZipWriteReport = std::function<bool(int percent)>;

enum class TZipAddResult { Added, Cancelled };

// "Cannot create file " + the archive's path + ": " + what libzip says went wrong.
class TZipWriteError : public StreamError {
 public:
  TZipWriteError(const std::string& zipPath, const std::string& reason)
      : StreamError("Cannot create file " + zipPath + ": " + reason) {}
};

// Adds one entry, from memory, to the zip archive at `zipPath`: the first addition creates the
// archive (it must not exist yet when `create` is set), later ones keep the entries already in
// it. Deflate at the strongest level; with a password the entry is encrypted with traditional
// PKWARE encryption. Throws StreamError when the archive cannot be opened or written; after a
// failure or a cancel the archive is as it was before the call.
TZipAddResult AddZipEntry(const std::string& zipPath, bool create, const std::string& entryName,
                          std::span<const std::uint8_t> bytes,
                          const std::optional<std::string>& password,
                          const TZipWriteReport& report);

// Where a zip archive is kept while entries are added to it: the archive as it stands (empty
// before the first addition), and the next one, which an addition writes whole before it takes
// the place of the one it was made from. The functions that can fail return 0 or an errno value.
class TZipStore {
 public:
  virtual ~TZipStore() = default;
  virtual std::uint64_t Size() const = 0;
  virtual int ReadAt(std::uint64_t at, std::span<std::uint8_t> into) = 0;
  virtual int BeginWrite() = 0;
  virtual int WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) = 0;
  virtual int CommitWrite() = 0;
  virtual void RollbackWrite() = 0;
};

// AddZipEntry into `store`; `zipPath` only names the archive in errors. After a failure or a
// cancel the store holds the archive as it was before the call.
TZipAddResult AddZipEntry(TZipStore& store, const std::string& zipPath,
                          const std::string& entryName, std::span<const std::uint8_t> bytes,
                          const std::optional<std::string>& password,
                          const TZipWriteReport& report);

}  // namespace tarvex
