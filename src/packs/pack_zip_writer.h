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
  TZipWriteError(const std::string& zipPath, std::string reason)
      : StreamError("Cannot create file " + zipPath + ": " + reason), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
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

}  // namespace tarvex
