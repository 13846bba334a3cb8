/*
 * Checks how a 48-byte directory record is read from bytes and written back, how its name field
 * ends, and how an entry's kind follows from the name's extension.
 */
#include "archive/war_dir_entry.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(WarDirEntryTest, RecordTravelsWholeAndLittleEndian) {
  std::uint8_t bytes[48];
  // Multiplying by 7 makes the 48 values differ, so a misplaced byte shows; none of them is zero
  // until the next line sets one.
  for (int i = 0; i < 48; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  bytes[3] = 0;  // a name of three characters, with more bytes after its zero
  const TWarDirEntry record = TWarDirEntry::FromBytes(bytes);
  EXPECT_EQ(record.NameText().size(), 3u);
  EXPECT_EQ(record.Size, 0x120B04FD);  // bytes 36..39: FD 04 0B 12
  EXPECT_EQ(record.TextFlag, 0x3C35);
  const auto back = record.ToBytes();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes));
}

TEST(WarDirEntryTest, NameOfThirtySixCharactersHasNoZero) {
  TWarDirEntry record;
  // 26 letters and 10 digits fill the name field to its last byte, so reading has to stop at the
  // field's length.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  record.SetName(name);
  EXPECT_EQ(record.NameText(), name);
}

TEST(WarDirEntryTest, KindFromTheExtensionAsStored) {
  const std::pair<const char*, TEntryKind> cases[] = {
      {"A.BMP", TEntryKind::ekBitmap},     {"a.bmp", TEntryKind::ekOther},
      {"X.OLD.BMP", TEntryKind::ekBitmap}, {"NODOT", TEntryKind::ekOther},
      {"P.PCX", TEntryKind::ekPcx},        {"S.WAV", TEntryKind::ekWave},
      {"M.MIS", TEntryKind::ekText},       {"T.STR", TEntryKind::ekText},
      {"T.SCR", TEntryKind::ekText},       {"T.VOL", TEntryKind::ekText},
      {"T.TIP", TEntryKind::ekText},       {"T.TIL", TEntryKind::ekText},
      {"T.MAC", TEntryKind::ekText},       {"DIR.BMP\\FILE", TEntryKind::ekOther},
      {"C.BMP:X", TEntryKind::ekOther},    {"A.BMPX", TEntryKind::ekOther},
      {".BMP", TEntryKind::ekBitmap},      {"", TEntryKind::ekOther},
  };
  for (auto [name, kind] : cases) EXPECT_EQ(EntryKindOf(name), kind) << name;
  // The last dot stands before the last backslash, so there is no extension.
  EXPECT_EQ(ExtensionOf("A\\B.C\\D"), "");
  EXPECT_EQ(ExtensionOf("PIC.Bmp"), ".Bmp");
}

}  // namespace
}  // namespace tarvex
