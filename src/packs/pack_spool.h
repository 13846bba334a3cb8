#pragma once

#include <cstdint>
#include <string>

#include "archive/var_const.h"
#include "packs/block_deflate.h"
#include "packs/pack_payload.h"
#include "packs/pack_zip_reader.h"
#include "platform/platform.h"
#include "support/file_copy.h"

namespace tarvex {

// A pack's payload on its way into the open archive, or out of it into a pack being built. It goes
// to a file without a name in the archive's folder, so that a payload of any size takes none of the
// program's own memory: the system keeps the file's pages, or writes them out when it needs the
// room, and the file is gone when the spool is. It goes into the state's PackBuffer instead where
// no such file can be made, where the archive's disk has no room for the payload twice over (once
// here, once appended to the archive), and from the moment a write to the file fails.
class TPackSpool final : public TZipEntrySink {
 public:
  explicit TPackSpool(TVarConst& state);
  TPackSpool(const TPackSpool&) = delete;
  TPackSpool& operator=(const TPackSpool&) = delete;

  void Begin(std::uint64_t expected) override;
  void Take(const std::uint8_t* bytes, std::size_t count) override;
  // Appends the stretch of another open file, copied file to file while the spool is a file.
  // Throws StreamError "Stream read error" when the stretch cannot be read whole.
  void TakeStretch(const TFileStretch& bytes);
  std::uint64_t Size() const override { return file_.IsOpen() ? size_ : state_.PackBuffer.size(); }
  void Clear() override;

  // Reads what was taken; valid while the spool lives and takes nothing more.
  TPackPayloadReader Reader() const;
  // What was taken, as the deflater reads it; valid as Reader() is.
  TDeflateInput Input() const;

 private:
  void MoveIntoMemory();

  TVarConst& state_;
  platform::TFile file_;
  std::uint64_t size_ = 0;
};

}  // namespace tarvex
