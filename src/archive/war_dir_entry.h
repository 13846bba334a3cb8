#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

inline constexpr std::size_t WarRecordSize = 48;
inline constexpr std::size_t WarNameSize = 36;
inline constexpr int MaxWarEntries = 3001;
// Every position and length in an archive is a signed 32-bit number.
inline constexpr std::int64_t MaxArchiveBytes = 2147483647;

// One directory record. It travels whole: all 48 bytes are written back exactly as held,
// including the name bytes after the terminating zero.
struct TWarDirEntry {
  std::array<std::uint8_t, WarNameSize> Name{};
  std::int32_t Size = 0;
  std::int32_t Offset = 0;
  std::uint16_t TextFlag = 0;
  std::array<std::uint8_t, 2> Reserved{};

  using Bytes = std::array<std::uint8_t, WarRecordSize>;
  static TWarDirEntry FromBytes(const std::uint8_t* bytes);
  Bytes ToBytes() const;

  // The name up to its first zero byte (all 36 bytes when there is none).
  std::string NameText() const;
  void SetName(std::string_view text);

  bool operator==(const TWarDirEntry&) const = default;
};

enum class TEntryKind { ekBitmap, ekPcx, ekWave, ekText, ekOther };

// The part from the last "." to the end, unless a "\" or ":" follows that "."; else empty.
std::string_view ExtensionOf(std::string_view name);

// The kind by the extension, compared byte for byte: ".bmp" is ekOther.
TEntryKind EntryKindOf(std::string_view name);

std::string_view KindWord(TEntryKind kind);

}  // namespace tarvex
