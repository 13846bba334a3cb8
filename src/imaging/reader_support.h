#pragma once

// Helpers the picture readers share.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "imaging/buffered_file.h"
#include "imaging/picture_result.h"
#include "imaging/uni_dib.h"
#include "support/stream_error.h"

namespace tarvex::reading {

// Runs one reader's decode on a byte source over `source` (a file name or a stretch of an open
// file): the raster is cleared first and kept only on success or after a read error; nothing is
// raised to the caller. The raster's pixels go into `memory`'s block when it is given and free.
template <typename Source, typename Decode>
TPictureResult RunPictureReader(const Source& source, std::unique_ptr<TUniDIB>& raster,
                                const std::shared_ptr<TRasterMemory>& memory, Decode decode) {
  raster.reset();
  std::optional<TBufferedFile> file;
  try {
    file.emplace(source);
  } catch (...) {
    return prCannotOpen;
  }
  try {
    const TPictureResult result = decode(*file, raster, memory);
    if (result != prDecoded) raster.reset();
    return result;
  } catch (const StreamError&) {
    return prReadError;
  } catch (...) {
    raster.reset();
    return prMalformed;
  }
}

inline std::uint16_t Word(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t DWord(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// A local view of a byte source's unread bytes, so that the decoding loops keep their read
// position in registers. Sync() hands the position back to the source.
class TByteCursor {
 public:
  explicit TByteCursor(TBufferedFile& file) : file_(file) { Load(); }

  std::uint8_t Next() {
    if (p_ >= end_) [[unlikely]]
      Refill();
    return *p_++;
  }
  std::size_t Available() const { return p_ < end_ ? std::size_t(end_ - p_) : 0; }
  const std::uint8_t* Here() const { return p_; }
  void Skip(std::size_t count) { p_ += count; }

  // Makes up to `count` bytes available as one block, as FillBuffer does; returns how many there
  // are (fewer only at the end of the file).
  std::size_t Want(std::int32_t count) {
    if (Available() < std::size_t(count)) {
      Sync();
      file_.FillBuffer(count);
      Load();
    }
    return Available();
  }

  void Sync() { file_.ReadIndex = std::int32_t(p_ - file_.Buffer.data()); }

 private:
  void Load() {
    p_ = file_.Buffer.data() + file_.ReadIndex;
    end_ = file_.Buffer.data() + (file_.LastIndex + 1);
  }
  void Refill() {
    Sync();
    file_.Refill();
    Load();
  }

  TBufferedFile& file_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace tarvex::reading
