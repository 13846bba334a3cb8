/*
 * Checks the functions that work out facts about archive entries without a window: name filter,
 * sort orders, directory problems, tooltip and hex rows. Where a directory is needed, it is built
 * in memory from a list of entries, so offsets and sizes can take values that no real file would
 * fit.
 */
#include "ui/entry_facts.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::testing {
namespace {

// WarEntries and EntryCount have to agree, so both are set from the same list.
TVarConst StateOf(const std::vector<TWarDirEntry>& entries) {
  TVarConst state("/nonexistent");
  state.WarEntries = entries;
  state.EntryCount = static_cast<std::int32_t>(entries.size());
  return state;
}

TWarDirEntry Entry(const std::string& name, std::int32_t offset, std::int32_t size) {
  TWarDirEntry entry;
  entry.SetName(name);
  entry.Offset = offset;
  entry.Size = size;
  return entry;
}

TEST(EntryFactsTest, TheFilterMatchesPartsAndWildcardsWithoutRegardToCase) {
  struct TCase {
    const char* name;
    const char* filter;
    bool matches;
  };
  // Without wildcards a filter matches part of a name; with * or ? it must cover the whole name,
  // so "*.PC" misses MAP.PCX. Brackets work both ways: "[1]" is found as plain text in A[1].DAT,
  // but in "A[1]*" it is a set that matches the character 1, not the name's "[".
  const TCase cases[] = {
      {"TITLE.BMP", "", true},
      {"TITLE.BMP", "itl", true},
      {"TITLE.BMP", "TITLE.PCX", false},
      {"MAP.PCX", "*.pcx", true},
      {"MAP.PCX", "*.PC", false},
      {"UNIT1.STR", "UNIT?.STR", true},
      {"UNIT12.STR", "UNIT?.STR", false},
      {"unit1.str", "UNIT?.STR", true},
      {"A[1].DAT", "[1]", true},
      {"A[1].DAT", "A[1]*", false},
      {"UNIT2.STR", "unit[12].str", true},
      {"UNIT3.STR", "UNIT[12].STR", false},
      {"UNIT3.STR", "UNIT[!12].STR", true},
      {"MAP.PCX", "[l-n]*", true},
      {"CAF\xC9.DAT", "caf\xE9*", true},
  };
  for (const TCase& c : cases) {
    // In Latin-1, \xC9 and \xE9 are the capital and small e with acute, so the last row checks
    // that case is ignored beyond ASCII.
    EXPECT_EQ(EntryNameMatches(QString::fromLatin1(c.name), QString::fromLatin1(c.filter)),
              c.matches)
        << c.name << " / " << c.filter;
  }
}

TEST(EntryFactsTest, EachOrderKeepsTiesInArchiveOrder) {
  // The results are directory indexes, not names: A.BMP, first by name, appears as 3.
  const TVarConst state = StateOf(
      {Entry("B.WAV", 0, 5), Entry("A.STR", 5, 2), Entry("C.BMP", 7, 5), Entry("A.BMP", 12, 9)});
  const std::vector<std::int32_t> archive{0, 1, 2, 3};
  EXPECT_EQ(SortedEntryOrder(state, TSortOrder::Archive), archive);
  EXPECT_EQ(SortedEntryOrder(state, TSortOrder::Name), (std::vector<std::int32_t>{3, 1, 0, 2}));
  // B.WAV and C.BMP both have 5 bytes, so 0 stays before 2.
  EXPECT_EQ(SortedEntryOrder(state, TSortOrder::Size), (std::vector<std::int32_t>{1, 0, 2, 3}));
  // Bitmaps, PCX, waves, texts, others; the two bitmaps keep their archive order.
  EXPECT_EQ(SortedEntryOrder(state, TSortOrder::Kind), (std::vector<std::int32_t>{2, 3, 0, 1}));
}

TEST(EntryFactsTest, ProblemsNameTheEndOfTheFileTheDirectoryAndOverlappingEntries) {
  // Three records take 144 bytes of directory.
  const TVarConst state =
      StateOf({Entry("GOOD.DAT", 144, 10), Entry("LONG.DAT", 150, 100), Entry("DIR.DAT", 40, 4)});
  // GOOD.DAT covers 144 to 153 and LONG.DAT starts at 150. Offset 144 is the first byte after the
  // directory, so that is no problem.
  EXPECT_EQ(EntryProblems(state, 0, 200), (std::vector<std::string>{"overlaps LONG.DAT"}));
  // 150 + 100 = 250 lies past the file's 200 bytes. The end of the file is named before the
  // overlap.
  EXPECT_EQ(EntryProblems(state, 1, 200),
            (std::vector<std::string>{"runs past the end of the file", "overlaps GOOD.DAT"}));
  EXPECT_EQ(EntryProblems(state, 2, 200), (std::vector<std::string>{"overlaps the directory"}));
  // An index past the three entries gives an empty list.
  EXPECT_TRUE(EntryProblems(state, 5, 200).empty());
  // Two records take 96 bytes, so ONE.DAT starts right after the directory and ends exactly at the
  // file size of 100. TWO.DAT is empty and far away, near the largest 32-bit offset, and must not
  // count as an overlap.
  const TVarConst clean = StateOf({Entry("ONE.DAT", 96, 4), Entry("TWO.DAT", 0x7FFFFFF0, 0)});
  EXPECT_TRUE(EntryProblems(clean, 0, 100).empty());
}

TEST(EntryFactsTest, TheTooltipGivesKindSizeOffsetAndProblems) {
  const TVarConst state = StateOf({Entry("TITLE.BMP", 48, 1234567)});
  const QString tip = EntryTooltip(state, 0, 100);
  EXPECT_TRUE(tip.contains("Kind: BMP picture")) << tip.toStdString();
  // Dots group the digits by threes here, unlike SizeText, which writes 1234.567 for the same
  // number.
  EXPECT_TRUE(tip.contains("Size: 1.234.567 bytes")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Offset: 48 (0x00000030)")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Problem: runs past the end of the file")) << tip.toStdString();
}

TEST(EntryFactsTest, AHexRowHasOffsetSixteenBytesAndLatin1Text) {
  // 0, 0x7F and 0x1F are control characters and show as dots; 0xE9 is printable in Latin-1 and
  // comes out as UTF-8 \xC3\xA9.
  std::vector<std::uint8_t> bytes{'A', 'b', 0, 0x7F, 0xE9, ' ', '~', 0x1F};
  for (std::uint8_t i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(0x30 + i));
  EXPECT_EQ(HexRowText(bytes, 0x1230).toStdString(),
            "00001230  41 62 00 7F E9 20 7E 1F  30 31 32 33 34 35 36 37  Ab..\xC3\xA9 ~.01234567");
  // The hex part of a full row is 48 characters wide, so a single "FF" is followed by 46 spaces to
  // keep the text column in line.
  const std::vector<std::uint8_t> shortRow{0xFF};
  EXPECT_EQ(HexRowText(shortRow, 16).toStdString(),
            "00000010  FF" + std::string(46, ' ') + "  \xC3\xBF");
}

}  // namespace
}  // namespace tarvex::testing
