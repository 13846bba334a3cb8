#pragma once

// Little-endian numbers written into byte buffers, lowest byte first: the layout of every header
// in the archives and in the BMP, PCX and wave files made in code.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tarvex {

inline void StoreU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreU32(std::uint8_t* at, std::uint32_t value) {
  StoreU16(at, static_cast<std::uint16_t>(value));
  StoreU16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void PutU8(std::vector<std::uint8_t>& out, std::uint8_t value) {
  out.push_back(value);
}

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
}

// Bytes written field by field, each call appending one field: for headers made in code.
// A value wider than its field keeps only its low bytes.
class TLittleEndianWriter {
 public:
  std::vector<std::uint8_t> bytes;

  TLittleEndianWriter& U8(unsigned value) {
    PutU8(bytes, static_cast<std::uint8_t>(value));
    return *this;
  }
  TLittleEndianWriter& U16(unsigned value) {
    PutU16(bytes, static_cast<std::uint16_t>(value));
    return *this;
  }
  TLittleEndianWriter& U32(std::uint32_t value) {
    PutU32(bytes, value);
    return *this;
  }
  TLittleEndianWriter& I32(std::int32_t value) {
    PutI32(bytes, value);
    return *this;
  }
  // `count` bytes of `value`.
  TLittleEndianWriter& Fill(std::size_t count, unsigned value = 0) {
    bytes.insert(bytes.end(), count, static_cast<std::uint8_t>(value));
    return *this;
  }
  // Single bytes.
  TLittleEndianWriter& Add(std::initializer_list<unsigned> values) {
    for (unsigned value : values) U8(value);
    return *this;
  }
  TLittleEndianWriter& Add(std::span<const std::uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // The characters of `text`, without an end mark: a chunk name such as "RIFF".
  TLittleEndianWriter& Text(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
};

}  // namespace tarvex
