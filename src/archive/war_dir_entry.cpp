/*
 * Converts directory records between their 48 stored bytes and TWarDirEntry, and sorts entry names
 * into kinds by extension. FromBytes and ToBytes use the same offsets, so a change to one must be
 * made in the other.
 */
#include "archive/war_dir_entry.h"

#include <algorithm>

#include "support/le_bytes.h"

namespace tarvex {

namespace {

std::uint32_t GetLe32(const std::uint8_t* p) {
  // Assembled byte by byte, so the host's byte order does not matter: 10 02 00 00 gives 528.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Reads up to bytes[47], so the caller must supply a whole record.
TWarDirEntry TWarDirEntry::FromBytes(const std::uint8_t* bytes) {
  TWarDirEntry entry;
  std::copy_n(bytes, WarNameSize, entry.Name.begin());
  entry.Size = static_cast<std::int32_t>(GetLe32(bytes + 36));
  entry.Offset = static_cast<std::int32_t>(GetLe32(bytes + 40));
  entry.TextFlag = static_cast<std::uint16_t>(bytes[44] | bytes[45] << 8);
  entry.Reserved = {bytes[46], bytes[47]};
  return entry;
}

TWarDirEntry::Bytes TWarDirEntry::ToBytes() const {
  Bytes bytes{};
  std::copy(Name.begin(), Name.end(), bytes.begin());
  StoreU32(bytes.data() + 36, static_cast<std::uint32_t>(Size));
  StoreU32(bytes.data() + 40, static_cast<std::uint32_t>(Offset));
  StoreU16(bytes.data() + 44, TextFlag);
  bytes[46] = Reserved[0];
  bytes[47] = Reserved[1];
  return bytes;
}

std::string TWarDirEntry::NameText() const {
  // A name that fills the field has no zero byte, and is then taken whole.
  auto end = std::find(Name.begin(), Name.end(), std::uint8_t{0});
  return std::string(Name.begin(), end);
}

void TWarDirEntry::SetName(std::string_view text) {
  Name.fill(0);
  // Longer text is cut without a terminator; shorter text leaves the zeros from fill.
  std::copy_n(text.begin(), std::min(text.size(), WarNameSize), Name.begin());
}

std::string_view ExtensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A dot before a path separator belongs to a folder: "A.B\C" has no extension, "A\C.STR" has
  // ".STR".
  if (name.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

TEntryKind EntryKindOf(std::string_view name) {
  // The comparison is case-sensitive: ".bmp" falls through to ekOther.
  const std::string_view ext = ExtensionOf(name);
  if (ext == ".BMP") return TEntryKind::ekBitmap;
  if (ext == ".PCX") return TEntryKind::ekPcx;
  if (ext == ".WAV") return TEntryKind::ekWave;
  for (std::string_view text : {".STR", ".MIS", ".SCR", ".VOL", ".TIP", ".TIL", ".MAC"}) {
    if (ext == text) return TEntryKind::ekText;
  }
  return TEntryKind::ekOther;
}

std::string_view KindWord(TEntryKind kind) {
  switch (kind) {
    case TEntryKind::ekBitmap:
      return "bitmap";
    case TEntryKind::ekPcx:
      return "pcx";
    case TEntryKind::ekWave:
      return "wave";
    case TEntryKind::ekText:
      return "text";
    case TEntryKind::ekOther:
      break;
  }
  return "other";
}

}  // namespace tarvex
