#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/var_const.h"
#include "packs/pack_payload.h"

namespace tarvex {

// Told the share (0 to 100) of the entry's bytes extracted so far, whenever it changes. Reading
// cannot be cancelled from here.
using TZipReadReport = std::function<void(int percent)>;

enum class TZipReadResult {
  Extracted,    // the whole entry, inflated, decrypted and checked
  NotReadable,  // not a zip archive, or one whose headers cannot be read
  NoEntry,      // no entry of that exact name
  Unreadable,   // wrong password, bad CRC, wrong size, damaged data
  TooLarge,     // more bytes than `maxBytes`
};

// Where the bytes of an entry being extracted go, in order. A read that fails, and the next
// reader that tries the same entry, start again from Begin.
class TZipEntrySink {
 public:
  virtual ~TZipEntrySink() = default;
  // Forgets every byte taken. `expected` is the entry's size when its headers tell it (a size
  // not yet checked against the bytes), else 0.
  virtual void Begin(std::uint64_t expected) = 0;
  // Appends the bytes; throws StreamError when they cannot be kept.
  virtual void Take(const std::uint8_t* bytes, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
  // Forgets every byte taken, after a read that failed.
  virtual void Clear() = 0;
};

// The entry's bytes held in memory.
class TZipBufferSink final : public TZipEntrySink {
 public:
  explicit TZipBufferSink(TByteBuffer& out) : out_(out) {}
  void Begin(std::uint64_t expected) override;
  void Take(const std::uint8_t* bytes, std::size_t count) override;
  std::uint64_t Size() const override { return out_.size(); }
  void Clear() override { out_.clear(); }

 private:
  TByteBuffer& out_;
};

// Extracts the entry named exactly `entryName` from the zip archive at `zipPath` into `out`,
// decrypting with `password`. The central directory is tried first; when that read fails in any
// way, the local headers are walked from the start of the file, which reads an archive whose
// central directory or end record is missing and one that was written as a stream. Only an
// entry read to its end with every check passed counts: otherwise `out` is left empty. Throws
// StreamError "Cannot open file %s" when there is no file of that name or it cannot be read.
TZipReadResult ExtractZipEntry(const std::string& zipPath, const std::string& entryName,
                               const std::string& password, TZipEntrySink& out,
                               const TZipReadReport& report,
                               std::uint64_t maxBytes = MaxPackPayloadBytes);
// The same into memory.
TZipReadResult ExtractZipEntry(const std::string& zipPath, const std::string& entryName,
                               const std::string& password, TByteBuffer& out,
                               const TZipReadReport& report,
                               std::uint64_t maxBytes = MaxPackPayloadBytes);

}  // namespace tarvex
