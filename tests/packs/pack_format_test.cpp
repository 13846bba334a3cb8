/*
 * Checks the byte layout of a pack's payload, the reader that walks it, and the info text that
 * goes with a pack. A payload is a two-byte count, low byte first, then for each entry a 48-byte
 * record followed directly by that entry's bytes. PayloadOf builds such payloads through the
 * production functions, and the tests then patch, lengthen or cut them at computed offsets before
 * handing them to TPackPayloadReader. The info text tests compare whole strings, line ends
 * included.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <locale>
#include <ostream>

#include "pack_testbed.h"
#include "packs/info_text.h"
#include "packs/pack_payload.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::TNameByWhat;

TWarDirEntry Record(const std::string& name, std::int32_t size) {
  TWarDirEntry record;
  record.SetName(name);
  record.Size = size;
  record.Offset = 4800;
  return record;
}

// The room AppendPackRecord returns is filled before the next append, so nothing here relies on it
// staying valid while the payload grows. The count goes in last, once the number of records is
// known, and has 16 bits.
std::vector<std::uint8_t> PayloadOf(
    const std::vector<std::pair<TWarDirEntry, std::uint8_t>>& records) {
  TByteBuffer payload;
  BeginPackPayload(payload);
  for (const auto& [record, fill] : records) {
    auto room = AppendPackRecord(payload, record);
    std::fill(room.begin(), room.end(), fill);
  }
  FinishPackPayload(payload, static_cast<std::uint16_t>(records.size()));
  return payload;
}

TEST(PackPayload, OneEntryOf100BytesMakes150Bytes) {
  TWarDirEntry record = Record("UNITS.STR", 100);
  record.TextFlag = 1;
  record.Reserved = {0xAB, 0xCD};
  const auto payload = PayloadOf({{record, 0x5A}});
  // 2 bytes of count + 48 of record + 100 of entry bytes = 150. The record starts at 2 and the
  // entry's bytes at 50.
  ASSERT_EQ(payload.size(), 150u);
  EXPECT_EQ(payload[0], 1);
  EXPECT_EQ(payload[1], 0);
  const auto recordBytes = record.ToBytes();
  EXPECT_TRUE(std::equal(recordBytes.begin(), recordBytes.end(), payload.begin() + 2));
  EXPECT_EQ(payload[2 + 44], 1);  // TextFlag travels as held
  EXPECT_EQ(payload[2 + 46], 0xAB);
  EXPECT_TRUE(std::all_of(payload.begin() + 50, payload.end(), [](auto b) { return b == 0x5A; }));
}

TEST(PackPayload, ReaderGivesRecordsInOrderAndPassesOverEmptyOnes) {
  TByteBuffer payload = PayloadOf({{Record("A.BMP", 3), 1}, {Record("B.BMP", 2), 2}});
  // A record of Size 0 between them, with RecordCount 3.
  const auto empty = Record("Z.BMP", 0).ToBytes();
  // Offset 53 is the end of A.BMP's three bytes and the start of B.BMP's record, so the empty
  // record's 48 bytes fall exactly between two entries.
  payload.insert(payload.begin() + 2 + 48 + 3, empty.begin(), empty.end());
  // PayloadOf stored a count of 2, so the count must be written again after the insertion.
  FinishPackPayload(payload, 3);

  TPackPayloadReader reader(payload);
  EXPECT_EQ(reader.RecordCount(), 3);
  TPackRecord next;
  ASSERT_EQ(reader.Next(next), TPayloadStep::Record);
  EXPECT_EQ(next.record.NameText(), "A.BMP");
  EXPECT_EQ(std::vector<std::uint8_t>(next.bytes.begin(), next.bytes.end()),
            (std::vector<std::uint8_t>{1, 1, 1}));
  ASSERT_EQ(reader.Next(next), TPayloadStep::Record);
  EXPECT_EQ(next.record.NameText(), "B.BMP");
  // Next returned two records, yet three are counted as read: the empty one is passed over but
  // still uses up one of the count.
  EXPECT_EQ(reader.RecordsRead(), 3);
  EXPECT_EQ(reader.Next(next), TPayloadStep::End);
}

struct TDamageCase {
  const char* what;
  std::size_t keep;         // bytes of the two-record payload kept (0: all)
  std::int32_t secondSize;  // Size written into the second record
  TPayloadStep second;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. The step's number
// indexes the array, so the names must stay in the enum's order.
void PrintTo(const TDamageCase& c, std::ostream* os) {
  const char* const steps[] = {"Record", "End", "Damaged"};
  *os << '"' << c.what << "\" keeping " << c.keep << " bytes, second Size " << c.secondSize
      << ", second step " << steps[static_cast<int>(c.second)];
}

class PackPayloadDamage : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(PackPayloadDamage, NothingFromTheDamagedRecordOn) {
  const TDamageCase& c = GetParam();
  TByteBuffer payload = PayloadOf({{Record("A.BMP", 10), 1}, {Record("B.BMP", 10), 2}});
  // The second record starts at 60 and its bytes at 108; the whole payload is 118 bytes long.
  const std::size_t second = 2 + 48 + 10;
  const auto patched = Record("B.BMP", c.secondSize).ToBytes();
  // Patching comes before the cut because it writes all 48 bytes of the record, which a shortened
  // payload could not hold.
  std::copy(patched.begin(), patched.end(), payload.begin() + static_cast<std::ptrdiff_t>(second));
  if (c.keep != 0) payload.resize(c.keep);
  TPackPayloadReader reader(payload);
  TPackRecord next;
  ASSERT_EQ(reader.Next(next), TPayloadStep::Record) << c.what;
  EXPECT_EQ(reader.Next(next), c.second) << c.what;
  // The damaged record is not counted; the count stays at the last good one.
  EXPECT_EQ(reader.RecordsRead(), 1) << c.what;
}

// The cuts keep 80 bytes, 20 into the second record, and 117, one short of the end. A Size of 11
// is one more than the 10 bytes left, and the largest int would overflow if a 32-bit position were
// added to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackPayloadDamage,
    ::testing::Values(TDamageCase{"cut inside the second record", 2 + 58 + 20, 10,
                                  TPayloadStep::Damaged},
                      TDamageCase{"cut inside the second entry's bytes", 2 + 58 + 48 + 9, 10,
                                  TPayloadStep::Damaged},
                      TDamageCase{"negative Size", 0, -1, TPayloadStep::Damaged},
                      TDamageCase{"Size past the end", 0, 11, TPayloadStep::Damaged},
                      TDamageCase{"Size of the largest int", 0, 2147483647, TPayloadStep::Damaged}),
    TNameByWhat());

TEST(PackPayload, ShortOrZeroCountPayloadsHaveNoRecords) {
  // No bytes at all, half a count, and a count of zero with stray bytes behind it: all three end
  // at once instead of reporting damage.
  for (const TByteBuffer& payload : {TByteBuffer{}, TByteBuffer{7}, TByteBuffer{0, 0, 9, 9}}) {
    TPackPayloadReader reader(payload);
    TPackRecord next;
    EXPECT_EQ(reader.RecordCount(), 0);
    EXPECT_EQ(reader.Next(next), TPayloadStep::End);
  }
}

TEST(InfoText, TenLinesWithCrLf) {
  const auto lines =
      BuildInfoLines("https://home.example/", "MY.QVK", 3, "Monday 05 March 2001 - 14:07:09");
  const std::string expected =
      "\r\n"
      " Tarvanix Data EX v0.97\r\n"
      " by Ostrel\r\n"
      " https://home.example/\r\n"
      "\r\n"
      " Tarvanix Update Pack\r\n"
      " Original File Name MY.QVK\r\n"
      " Update for 3 files\r\n"
      " Monday 05 March 2001 - 14:07:09\r\n"
      "\r\n";
  EXPECT_EQ(InfoTextBytes(lines), BytesOf(expected));
}

TEST(InfoText, DatePatternWithEnglishNames) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 101 and 2 mean March 2001. The day, 5, must
  // come out padded as 05.
  when.tm_year = 101;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_wday = 1;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 9;
  EXPECT_EQ(FormatPackDate(when, std::locale::classic()), "Monday 05 March 2001 - 14:07:09");
}

TEST(InfoText, UnknownLocaleFallsBackToEnglishNames) {
  const char* before = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer getenv gave. Afterwards the
  // pointer is tested for null but not read, which tells an unset variable from an empty one.
  const std::string saved = before ? before : "";
  ::setenv("LC_ALL", "xx_NOWHERE.bogus", 1);
  // The locale has to be fetched while the bogus name is in force; the variable is put back before
  // anything is checked.
  const std::locale names = UserDateLocale();
  if (before) {
    ::setenv("LC_ALL", saved.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 1;
  when.tm_wday = 2;
  EXPECT_EQ(FormatPackDate(when, names), "Tuesday 01 December 2026 - 00:00:00");
}

}  // namespace
}  // namespace tarvex
