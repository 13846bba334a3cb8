/*
 * Builds update packs from selected archive entries and loads them into open archives, checking
 * results, status texts, questions, progress and the files left on disk. A build collects the
 * entries into a payload, a two-byte count followed by a 48-byte directory record and the bytes
 * for each non-empty entry, and stores it under a password as DATA in a zip, next to INFO.TXT. A
 * load extracts DATA, matches its records to the open archive by name and replaces the bytes. Both
 * commands report progress in two halves of 50 percent and leave the state's PackBuffer empty.
 * Tests open the archive and queue the dialog answers before they run a command.
 */
#include "packs/pack_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "pack_testbed.h"
#include "packs/info_text.h"
#include "packs/pack_payload.h"
#include "packs/pack_zip_reader.h"
#include "packs/pack_zip_writer.h"
#include "support/le_bytes.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

// Tests select these by index, so the order matters. EMPTY.PCX at index 2 has no bytes, which lets
// a test select an entry that yields no pack record.
std::vector<TNewEntry> SourceEntries() {
  return {{"TITLE.BMP", SampleBytes(3000, 1)},
          {"UNITS.STR", BytesOf("Knight 10 4\r\nArcher 6 8\r\n")},
          {"EMPTY.PCX", {}},
          {"CLICK.WAV", SampleBytes(2000, 2)},
          {"MAP.BMP", SampleBytes(5000, 3)}};
}

// Another copy of the archive: same names, other bytes and sizes.
std::vector<TNewEntry> TargetEntries() {
  // TITLE.BMP is 1000 bytes here against 3000 in the source, so applying it needs growth;
  // UNITS.STR shrinks and CLICK.WAV keeps its size, so both fit in place.
  return {{"TITLE.BMP", SampleBytes(1000, 11)},
          {"UNITS.STR", BytesOf("Knight 10 4\r\nArcher 6 8\r\nMage 3 12 and a longer line\r\n")},
          {"EMPTY.PCX", SampleBytes(10, 12)},
          {"CLICK.WAV", SampleBytes(2000, 13)},
          {"MAP.BMP", SampleBytes(5000, 14)}};
}

std::vector<std::uint8_t> EntryBytes(TVarConst& state, std::int32_t index) {
  // ReadEntry leaves the bytes in the state's shared EntryBuffer. Returning by value gives the
  // caller a copy that the next read cannot change.
  ReadEntry(state, index);
  return state.EntryBuffer;
}

TByteBuffer DataOf(const std::string& pack) {
  TByteBuffer data;
  // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and so
  // cannot be used in a function that returns one. After a failure the caller goes on with
  // whatever is in data.
  EXPECT_EQ(ExtractZipEntry(pack, DataEntryName, TestPassword, data, nullptr),
            TZipReadResult::Extracted);
  return data;
}

// The percentages shown after the extraction, while records were applied.
std::vector<int> AfterHalf(const std::vector<int>& percents) {
  std::vector<int> tail;
  for (int p : percents) {
    // The comparison is strict: 50 is the value the extraction ends on, so it belongs to the first
    // half.
    if (p > 50) tail.push_back(p);
  }
  return tail;
}

TEST(SaveUpdatePack, BuildThenApplyBetweenTwoCopies) {
  TPackTestbed source;
  source.OpenArchive(SourceEntries(), "A.DIR");
  const std::string pack = source.dir.file("P.QVK");
  source.BuildPack({0, 1, 3}, pack);
  EXPECT_EQ(source.frontEnd.status(), "Update Pack CREATED! - " + pack);
  EXPECT_EQ(source.frontEnd.proposedSaveNames, std::vector<std::string>{"Tarvex_UpPack.QVK"});
  // The exact folder listing also proves that no temporary or work file stays behind.
  EXPECT_EQ(source.FolderNames(), (std::vector<std::string>{"A.DIR", "P.QVK"}));
  EXPECT_EQ(source.progress.begins, 1);
  EXPECT_EQ(source.progress.ends, 1);
  EXPECT_TRUE(source.state.PackBuffer.empty());

  TPackTestbed target;
  const std::string archive = target.OpenArchive(TargetEntries(), "B.DIR");
  target.frontEnd.openFiles.push_back(pack);
  EXPECT_EQ(LoadUpdatePack(target.state, target.frontEnd, target.progress, TestPassword),
            TPackCommandResult::Done);
  EXPECT_EQ(target.frontEnd.status(), "Tarvanix WAR file Updated!");
  EXPECT_EQ(target.frontEnd.openFilters, std::vector<std::string>{PackFilter});
  // Only TITLE.BMP grows, which asks.
  EXPECT_EQ(target.frontEnd.questions, std::vector<std::string>{"Do you want to continue?"});
  EXPECT_TRUE(target.state.PackBuffer.empty());
  EXPECT_EQ(target.progress.ends, 1);

  // Opening the archive again makes the checks below rest on the directory as written to the file,
  // not on what the load left in memory.
  OpenWarDIR(target.state, target.frontEnd, archive);
  const auto source_ = SourceEntries();
  const auto target_ = TargetEntries();
  EXPECT_EQ(EntryBytes(target.state, 0), source_[0].bytes);
  EXPECT_EQ(EntryBytes(target.state, 1), source_[1].bytes);
  // Entries 2 and 4 were not in the pack, so they must keep the target's own bytes even though
  // entries around them were replaced or moved.
  EXPECT_EQ(EntryBytes(target.state, 2), target_[2].bytes);
  EXPECT_EQ(EntryBytes(target.state, 3), source_[3].bytes);
  EXPECT_EQ(EntryBytes(target.state, 4), target_[4].bytes);
}

TEST(SaveUpdatePack, PayloadAndInfoTextOfThreeSelectedWithOneEmpty) {
  TPackTestbed bed;
  bed.OpenArchive(SourceEntries());
  const std::string pack = bed.dir.file("MINE.QVK");
  bed.BuildPack({1, 2, 3}, pack);
  // Collecting fills the first half in steps of 50 / 3, cut to whole numbers: 50 / 3 = 16, then
  // 100 / 3 = 33. The divisor is the three selected entries, not the two that end up as records.
  EXPECT_EQ(bed.progress.percents[0], 16);
  EXPECT_EQ(bed.progress.percents[1], 33);
  EXPECT_GE(bed.progress.percents[2], 50);
  EXPECT_EQ(bed.progress.percents.back(), 100);

  const TByteBuffer data = DataOf(pack);
  const std::size_t units = SourceEntries()[1].bytes.size();
  // UNITS.STR has 25 bytes, so the payload is 2 + 48 + 25 + 48 + 2000 = 2123 bytes. The empty
  // entry adds neither a record nor data.
  ASSERT_EQ(data.size(), 2 + 48 + units + 48 + 2000);
  // The count is little-endian, low byte first, and counts the records written: 2, although three
  // entries were selected.
  EXPECT_EQ(data[0], 2);
  EXPECT_EQ(data[1], 0);
  TWarDirEntry first = TWarDirEntry::FromBytes(data.data() + 2);
  EXPECT_EQ(first, bed.state.WarEntries[1]);
  EXPECT_EQ(first.TextFlag, 1);  // set by the open, whatever the file holds
  // The file still holds 0 where the record in the pack holds 1, so the pack carries the directory
  // entry as it stands in memory, not as it is on disk.
  EXPECT_EQ(RecordInFile(bed.dir.file("WAR.DIR"), 1).TextFlag, 0);
  // The second record starts at 2 + 48 + 25 = 75, right after the first one's bytes, and it is
  // entry 3: entry 2 was skipped without leaving a gap.
  EXPECT_EQ(TWarDirEntry::FromBytes(data.data() + 2 + 48 + units), bed.state.WarEntries[3]);

  TByteBuffer info;
  ASSERT_EQ(ExtractZipEntry(pack, InfoTextEntryName, "", info, nullptr),
            TZipReadResult::NotReadable);
  ASSERT_EQ(ExtractZipEntry(pack, InfoTextEntryName, "any", info, nullptr),
            TZipReadResult::Extracted);
  const std::string text(info.begin(), info.end());
  // Date and time differ from run to run and are matched by pattern; everything else is literal.
  // The text says 3 files, the number selected, while the payload count says 2. regex_match needs
  // the whole text to fit, so extra or missing lines fail too.
  const std::regex expected(
      "\r\n Tarvanix Data EX v0\\.97\r\n by Ostrel\r\n https://tarvex\\.example\\.org/\r\n"
      "\r\n Tarvanix Update Pack\r\n Original File Name MINE\\.QVK\r\n Update for 3 files\r\n"
      " [^ ]+ \\d\\d [^ ]+ \\d{4} - \\d\\d:\\d\\d:\\d\\d\r\n\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  EXPECT_FALSE(std::filesystem::exists(bed.state.WorkFile));
}

TEST(SaveUpdatePack, FourSelectedShowQuartersOfHalf) {
  TPackTestbed bed;
  bed.OpenArchive(SourceEntries());
  bed.BuildPack({0, 1, 3, 4}, bed.dir.file("P.QVK"));
  // An ASSERT, because the next check forms begin() + 4, which is undefined on a shorter vector.
  ASSERT_GE(bed.progress.percents.size(), 4u);
  // Each of the four entries adds an eighth of the bar, cut to whole numbers: 50 / 4 = 12, 100 / 4
  // = 25, 150 / 4 = 37, 200 / 4 = 50.
  EXPECT_EQ(std::vector<int>(bed.progress.percents.begin(), bed.progress.percents.begin() + 4),
            (std::vector<int>{12, 25, 37, 50}));
}

TEST(PackProgress, UpdatePercAndTheBar) {
  TVarConst state;
  TFakePackProgress progress;
  // Escape counts as pressed from the start, so the return values below show which component's
  // reports test for it.
  progress.escape = [](const std::vector<int>&) { return true; };
  EXPECT_TRUE(UpdatePerc(state, progress, TZipComponent::Zip, 37));
  // Zip reports fill the second half: 50 + 37 / 2 = 50 + 18 = 68. UnZip reports fill the first
  // half, so the same 37 gives 18.
  EXPECT_EQ(state.ProgressPercent, 68);
  EXPECT_FALSE(UpdatePerc(state, progress, TZipComponent::UnZip, 37));
  EXPECT_EQ(state.ProgressPercent, 18);
  EXPECT_EQ(progress.escapeTests, 1);  // UnZip's report leaves Escape for the check point
  EXPECT_EQ(progress.percents, (std::vector<int>{68, 18}));
  EXPECT_EQ(PercentText(68), "68%");
  // The width is the distance between the two bounds times the percentage: 200 * 37 / 100 = 74.
  // Swapped bounds give the same width, not a negative one.
  EXPECT_EQ(ProgressBarWidth(0, 200, 37), 74);
  EXPECT_EQ(ProgressBarWidth(200, 0, 37), 74);
  EXPECT_EQ(ProgressBarWidth(0, 200, 0), 0);
  EXPECT_EQ(ProgressBarWidth(0, 200, 100), 200);
}

// Packs for the application tests: one record per name, each of bytes `fill`.
std::string PackOfRecords(TPackTestbed& bed, const std::vector<std::string>& names,
                          std::size_t keep = 0) {
  // Writes the payload by hand, without a source archive, so tests can choose names that match,
  // repeat or are missing. The fill starts at 0xA0 and goes up by one per record, which shows
  // afterwards which record reached an entry. A keep of 0 means no cut.
  TByteBuffer payload;
  BeginPackPayload(payload);
  std::uint8_t fill = 0xA0;
  for (const std::string& name : names) {
    TWarDirEntry record;
    record.SetName(name);
    record.Size = 10;
    // The returned room lies inside the payload, so it is filled at once: the next append can grow
    // the buffer and move its storage.
    auto room = AppendPackRecord(payload, record);
    std::fill(room.begin(), room.end(), fill++);
  }
  FinishPackPayload(payload, static_cast<std::uint16_t>(names.size()));
  // The cut comes after the count is set, so a shortened payload still announces the full number
  // of records.
  if (keep != 0) payload.resize(keep);
  const std::string pack = bed.dir.file("R.QVK");
  // Starts from no file even if the folder already has an R.QVK; remove does not mind a missing
  // file.
  std::filesystem::remove(pack);
  EXPECT_EQ(AddZipEntry(pack, true, DataEntryName, payload, TestPassword, nullptr),
            TZipAddResult::Added);
  return pack;
}

std::vector<std::uint8_t> Filled(std::uint8_t fill) {
  // The length must equal the record.Size that PackOfRecords sets, or comparisons with applied
  // entries fail.
  return std::vector<std::uint8_t>(10, fill);
}

struct TApplyCase {
  const char* what;
  std::vector<std::string> archiveNames;
  std::vector<std::string> packNames;
  // One value for each entry replaced, since only a match moves the second half of the bar.
  std::vector<int> percentsAfterHalf;
  std::vector<int> filledWith;  // per archive entry: the fill it ends with, or -1 for unchanged
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TApplyCase; otherwise failures print the raw bytes of the struct.
void PrintTo(const TApplyCase& c, std::ostream* os) {
  *os << '"' << c.what << "\" archive " << ::testing::PrintToString(c.archiveNames) << ", pack "
      << ::testing::PrintToString(c.packNames);
}

class LoadUpdatePackPercents : public ::testing::TestWithParam<TApplyCase> {};

TEST_P(LoadUpdatePackPercents, MatchesByNameAndCountsMatchedRecords) {
  const TApplyCase& c = GetParam();
  TPackTestbed bed;
  std::vector<TNewEntry> entries;
  // Every entry has 20 bytes and every record 10, so a match fits in place and the result depends
  // on the names alone.
  for (const auto& name : c.archiveNames) entries.push_back({name, SampleBytes(20, 5)});
  const std::string archive = bed.OpenArchive(entries);
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, c.packNames));
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Done)
      << c.what;
  EXPECT_EQ(AfterHalf(bed.progress.percents), c.percentsAfterHalf) << c.what;
  OpenWarDIR(bed.state, bed.frontEnd, archive);
  for (std::size_t i = 0; i < c.filledWith.size(); ++i) {
    const auto expected = c.filledWith[i] < 0 ? SampleBytes(20, 5)
                                              : Filled(static_cast<std::uint8_t>(c.filledWith[i]));
    EXPECT_EQ(EntryBytes(bed.state, static_cast<std::int32_t>(i)), expected) << c.what << " " << i;
  }
}

// With three records each match adds 50 / 3: 50 + 16 = 66, 50 + 33 = 83, 50 + 50 = 100. When the
// first record matches nothing, the two matches still give 66 and 83, so matches are counted, not
// positions in the pack, and the bar ends below 100. One record that matches two entries is
// written to both and reports 100 twice. Names that differ in case do not match, yet the command
// still ends as Done.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadUpdatePackPercents,
    ::testing::Values(TApplyCase{"three records, all match",
                                 {"A.BMP", "B.BMP", "C.BMP"},
                                 {"A.BMP", "B.BMP", "C.BMP"},
                                 {66, 83, 100},
                                 {0xA0, 0xA1, 0xA2}},
                      TApplyCase{"first record matches nothing",
                                 {"B.BMP", "C.BMP"},
                                 {"X.BMP", "B.BMP", "C.BMP"},
                                 {66, 83},
                                 {0xA1, 0xA2}},
                      TApplyCase{"two entries of one name",
                                 {"DUP.BMP", "A.BMP", "DUP.BMP"},
                                 {"DUP.BMP"},
                                 {100, 100},
                                 {0xA0, -1, 0xA0}},
                      TApplyCase{"names differ in case only", {"a.bmp"}, {"A.BMP"}, {}, {-1}}),
    TNameByWhat());

struct TDeclineCase {
  const char* what;
  bool answer;  // to "Do you want to continue?"
  // No value stands for a free space that could not be determined, which the load treats like too
  // little.
  std::optional<std::uint64_t> freeSpace;
  // Expected number of entries that matched a record but kept their old bytes.
  std::uint32_t notApplied;
};

// The case's name, not a dump of its bytes, in the test's name.
void PrintTo(const TDeclineCase& c, std::ostream* out) {
  *out << c.what;
}

class LoadUpdatePackDeclined : public ::testing::TestWithParam<TDeclineCase> {};

// A.BMP and B.BMP must grow, which asks and needs free space; C.BMP fits in place.
TEST_P(LoadUpdatePackDeclined, CountsTheEntriesLeftUnchanged) {
  const TDeclineCase& c = GetParam();
  TPackTestbed bed;
  // The records carry 10 bytes: the two entries of 5 must grow, the one of 20 need not.
  bed.OpenArchive(
      {{"A.BMP", SampleBytes(5, 1)}, {"B.BMP", SampleBytes(5, 2)}, {"C.BMP", SampleBytes(20, 3)}});
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, {"A.BMP", "B.BMP", "C.BMP"}));
  bed.frontEnd.answer = c.answer;
  bed.state.FreeSpaceOf = [&](const std::string&) { return c.freeSpace; };
  // Starts at a value no case expects, so the case expecting 0 fails if the command does not set
  // it.
  std::uint32_t notApplied = 99;
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword, &notApplied),
            TPackCommandResult::Done)
      << c.what;
  // Declined entries do not change the result or the status text; notApplied is what tells the
  // caller about them.
  EXPECT_EQ(bed.frontEnd.status(), "Tarvanix WAR file Updated!") << c.what;
  EXPECT_EQ(notApplied, c.notApplied) << c.what;
  // C.BMP is replaced in every case: refusing growth for the entries before it does not stop the
  // load.
  EXPECT_EQ(bed.state.WarEntries[2].Size, 10) << c.what;
  EXPECT_EQ(bed.state.WarEntries[0].Size, c.notApplied == 0 ? 10 : 5) << c.what;
}

// In the last case 9 free bytes would cover the 5 by which a single entry grows, yet both growing
// entries are refused.
INSTANTIATE_TEST_SUITE_P(Cases, LoadUpdatePackDeclined,
                         ::testing::Values(TDeclineCase{"Yes and room", true, 1u << 20, 0},
                                           TDeclineCase{"No to the question", false, 1u << 20, 2},
                                           TDeclineCase{"free space unknown", true, std::nullopt,
                                                        2},
                                           TDeclineCase{"too little free space", true, 9, 2}),
                         TNameByWhat());

TEST(LoadUpdatePack, NameBytesAfterTheZeroTravelAndMustMatch) {
  auto withJunk = [](std::vector<std::uint8_t> archive) {
    // The first directory record starts at offset 0 and the name takes bytes 0 to 7, so its zero
    // is at 8 and the stray bytes follow at 9 and 10. The lambda takes the archive by value and
    // edits its own copy.
    archive[9] = 'x';  // "JUNK.BMP", its zero, then stray bytes
    archive[10] = 'y';
    return archive;
  };
  const std::vector<TNewEntry> entries = {{"JUNK.BMP", SampleBytes(30, 6)}};
  TPackTestbed source;
  source.OpenArchiveBytes(withJunk(BuildWarArchive(entries)));
  const std::string pack = source.dir.file("P.QVK");
  source.BuildPack({0}, pack);
  const TByteBuffer data = DataOf(pack);
  // Two more than in the archive, for the count in front of the first record.
  EXPECT_EQ(data[2 + 9], 'x');
  EXPECT_EQ(data[2 + 10], 'y');

  const std::vector<TNewEntry> other = {{"JUNK.BMP", SampleBytes(30, 7)}};
  TPackTestbed clean;
  clean.OpenArchive(other);
  clean.frontEnd.openFiles.push_back(pack);
  EXPECT_EQ(LoadUpdatePack(clean.state, clean.frontEnd, clean.progress, TestPassword),
            TPackCommandResult::Done);
  // The name reads the same up to its zero, but the bytes behind it differ, so nothing matches.
  // The load still ends as Done and the entry keeps its own bytes.
  EXPECT_EQ(EntryBytes(clean.state, 0), SampleBytes(30, 7));

  TPackTestbed same;
  same.OpenArchiveBytes(withJunk(BuildWarArchive(other)));
  same.frontEnd.openFiles.push_back(pack);
  EXPECT_EQ(LoadUpdatePack(same.state, same.frontEnd, same.progress, TestPassword),
            TPackCommandResult::Done);
  // With the same stray bytes in the archive the whole name field agrees and the pack's bytes
  // arrive.
  EXPECT_EQ(EntryBytes(same.state, 0), SampleBytes(30, 6));
}

std::vector<TNewEntry> BigEntries() {
  std::vector<TNewEntry> entries;
  for (int i = 0; i < 4; ++i) {
    // Entries this large make the zip writer report often enough for an abort case that needs a
    // percentage between 60 and 90.
    entries.push_back({"BIG" + std::to_string(i) + ".WAV", SampleBytes(100000, 20 + i)});
  }
  return entries;
}

struct TAbortCase {
  const char* what;
  // Gets the percentages reported so far and returns true when Escape is to count as pressed.
  // Cases that look at back() rely on a report having come before the first test.
  std::function<bool(const std::vector<int>&)> escape;
  int lastPercent;  // -1: any
};

void PrintTo(const TAbortCase& c, std::ostream* os) {
  *os << '"' << c.what << "\" ending at ";
  if (c.lastPercent < 0) {
    *os << "any percent";
  } else {
    *os << c.lastPercent << "%";
  }
}

class SaveUpdatePackAbort : public ::testing::TestWithParam<TAbortCase> {};

TEST_P(SaveUpdatePackAbort, KeepsTheOldPackAndLeavesNothingElse) {
  const TAbortCase& c = GetParam();
  TPackTestbed bed;
  bed.OpenArchive(BigEntries(), "A.DIR");
  const std::string pack = bed.dir.file("P.QVK");
  // An existing pack brings up the overwrite question and gives the abort something to preserve.
  WriteFileBytes(pack, BytesOf("the old pack"));
  bed.frontEnd.saveFiles.push_back(pack);
  bed.progress.escape = c.escape;
  EXPECT_EQ(SaveUpdatePack(bed.state, bed.frontEnd, bed.progress, {0, 1, 2, 3}, TestPassword,
                           DefaultHomePageUrl),
            TPackCommandResult::Aborted)
      << c.what;
  EXPECT_EQ(bed.frontEnd.questions, std::vector<std::string>{"Overwrite?"});
  EXPECT_EQ(bed.frontEnd.status(), "ABORTED!") << c.what;
  EXPECT_EQ(ReadFileBytes(pack), BytesOf("the old pack")) << c.what;
  // The archive and the old pack are the only names left, so the half-written new pack is gone
  // too.
  EXPECT_EQ(bed.FolderNames(), (std::vector<std::string>{"A.DIR", "P.QVK"})) << c.what;
  EXPECT_TRUE(bed.state.PackBuffer.empty());
  EXPECT_EQ(bed.progress.ends, 1);
  EXPECT_FALSE(bed.progress.inProgressMode);
  if (c.lastPercent >= 0) {
    EXPECT_EQ(bed.progress.percents.back(), c.lastPercent) << c.what;
  }
}

// Collecting four entries reports 12 and then 25, so a stop at the second report ends at 25.
// Inside the zip writer the exact value depends on the sizes of the pieces, hence -1. DATA and
// INFO.TXT each end at 100, so the second 100 means both are written and the check point is the
// last place where Escape can still keep the old pack.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveUpdatePackAbort,
    ::testing::Values(
        TAbortCase{"while collecting", [](const std::vector<int>& p) { return p.size() == 2; }, 25},
        TAbortCase{"inside the zip writer",
                   [](const std::vector<int>& p) { return p.back() > 60 && p.back() < 90; }, -1},
        TAbortCase{
            "at the check point after INFO.TXT",
            [](const std::vector<int>& p) { return std::count(p.begin(), p.end(), 100) == 2; },
            100}),
    TNameByWhat());

TEST(LoadUpdatePack, AbortWhileApplyingKeepsWhatWasReplaced) {
  TPackTestbed bed;
  const std::string archive = bed.OpenArchive({{"A.BMP", SampleBytes(20, 5)},
                                               {"B.BMP", SampleBytes(20, 5)},
                                               {"C.BMP", SampleBytes(20, 5)}});
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, {"A.BMP", "B.BMP", "C.BMP"}));
  // The first value above 50 is 66, reported for the first of three records. A.BMP is replaced by
  // then and stays so: an abort does not roll back.
  bed.progress.escape = [](const std::vector<int>& p) { return p.back() > 50; };
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Aborted);
  EXPECT_EQ(bed.frontEnd.status(), "ABORTED!");
  EXPECT_TRUE(bed.state.PackBuffer.empty());
  EXPECT_EQ(bed.progress.ends, 1);
  OpenWarDIR(bed.state, bed.frontEnd, archive);
  EXPECT_EQ(EntryBytes(bed.state, 0), Filled(0xA0));
  EXPECT_EQ(EntryBytes(bed.state, 1), SampleBytes(20, 5));
  EXPECT_EQ(EntryBytes(bed.state, 2), SampleBytes(20, 5));
}

// The entries go in groups of at most 256, each one transaction, and one Undo takes the whole
// pack back.
TEST(LoadUpdatePack, EntriesGoInGroupsAndAreUndoneTogether) {
  TPackTestbed bed;
  std::vector<TNewEntry> entries;
  std::vector<std::string> names;
  // 300 entries make two groups, 256 and 44. Numbers from 100 to 399 keep the names distinct and
  // of equal length.
  for (int i = 0; i < 300; ++i) {
    names.push_back("E" + std::to_string(100 + i) + ".BMP");
    entries.push_back({names.back(), SampleBytes(20, 5)});
  }
  bed.OpenArchive(entries);
  bed.state.History = std::make_shared<TUndoHistory>(bed.dir.file("cache"));
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, names));
  ASSERT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Done);
  // One step per group, while the label below counts the entries of the whole pack.
  EXPECT_EQ(bed.state.History->Steps(), 2u);
  EXPECT_EQ(bed.state.WarEntries[299].Size, 10);
  EXPECT_EQ(bed.state.History->NextUndoLabel(), "Load QVK Update Pack (300 entries)");
  ASSERT_TRUE(bed.state.History->Undo(bed.state, bed.frontEnd));
  EXPECT_EQ(bed.frontEnd.status(), "Load QVK Update Pack (300 entries) undone");
  EXPECT_EQ(bed.state.History->LastUndoneSteps(), 2u);
  // The first and last entry of each group: 0 and 255, then 256 and 299.
  for (const int index : {0, 255, 256, 299}) {
    EXPECT_EQ(EntryBytes(bed.state, index), SampleBytes(20, 5)) << index;
  }
  // A single Undo took back both steps, so nothing is left for a second one.
  EXPECT_FALSE(bed.state.History->Undo(bed.state, bed.frontEnd));
  EXPECT_EQ(bed.frontEnd.status(), "Nothing to undo");
}

// Where INFO.TXT's local header begins in a pack the builder wrote: right after DATA's data
// descriptor.
std::size_t InfoTextHeaderAt(const std::vector<std::uint8_t>& pack) {
  const std::string name = InfoTextEntryName;
  // A local header has 30 fixed bytes before the name, and the loop bound keeps each access inside
  // the pack.
  for (std::size_t at = 0; at + 30 + name.size() <= pack.size(); ++at) {
    // The signature P K 3 4 could also turn up by chance in DATA's stored bytes, so the name
    // length at offsets 26 and 27, little-endian, and the name at 30 must agree as well.
    if (pack[at] == 'P' && pack[at + 1] == 'K' && pack[at + 2] == 3 && pack[at + 3] == 4 &&
        pack[at + 26] == name.size() && pack[at + 27] == 0 &&
        std::equal(name.begin(), name.end(), pack.begin() + static_cast<std::ptrdiff_t>(at + 30))) {
      return at;
    }
  }
  ADD_FAILURE() << "no INFO.TXT";
  // Still a valid offset, so a caller that goes on after the failure can cut the vector there.
  return pack.size();
}

// A build that stopped right after DATA left a complete DATA and nothing after it.
TEST(LoadUpdatePack, PackEndingRightAfterDataAppliesAndACutDataDoesNot) {
  TPackTestbed source;
  source.OpenArchive(SourceEntries(), "A.DIR");
  const std::string pack = source.dir.file("P.QVK");
  source.BuildPack({0, 1}, pack);
  const auto whole = ReadFileBytes(pack);
  const std::size_t dataEnd = InfoTextHeaderAt(whole);
  // Cutting at INFO.TXT's header also drops the zip's central directory at the end, so DATA has to
  // be readable from its own local header. With 0 bytes more removed it is complete; with 1 or 16
  // gone it is not, and nothing is applied.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{16}}) {
    WriteFileBytes(pack,
                   {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(dataEnd - cut)});
    // A fresh target each round, so entries replaced in the round with cut 0 cannot affect the
    // later ones.
    TPackTestbed target;
    const std::string archive = target.OpenArchive(TargetEntries(), "B.DIR");
    target.frontEnd.openFiles.push_back(pack);
    const TPackCommandResult result =
        LoadUpdatePack(target.state, target.frontEnd, target.progress, TestPassword);
    OpenWarDIR(target.state, target.frontEnd, archive);
    if (cut == 0) {
      EXPECT_EQ(result, TPackCommandResult::Done);
      EXPECT_EQ(EntryBytes(target.state, 0), SourceEntries()[0].bytes);
      EXPECT_EQ(EntryBytes(target.state, 1), SourceEntries()[1].bytes);
    } else {
      EXPECT_EQ(result, TPackCommandResult::NotApplied) << cut;
      EXPECT_EQ(EntryBytes(target.state, 0), TargetEntries()[0].bytes) << cut;
    }
  }
}

TEST(LoadUpdatePack, EscapeDuringTheExtractionActsAtTheCheckPointAfterIt) {
  TPackTestbed bed;
  bed.OpenArchive({{"A.BMP", SampleBytes(20, 5)}});
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, {"A.BMP"}));
  bed.progress.escape = [](const std::vector<int>&) { return true; };
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Aborted);
  // Reports from the extraction do not test Escape; the one test is at the check point after it.
  // The bar therefore still reaches 50, and no record is applied.
  EXPECT_EQ(bed.progress.escapeTests, 1);
  EXPECT_EQ(bed.progress.percents.back(), 50);
  EXPECT_EQ(EntryBytes(bed.state, 0), SampleBytes(20, 5));
}

TEST(LoadUpdatePack, CutShortPayloadAppliesTheRecordsBeforeTheCut) {
  TPackTestbed bed;
  bed.OpenArchive({{"A.BMP", SampleBytes(20, 5)}, {"B.BMP", SampleBytes(20, 5)}});
  // Two bytes of count and two records of 48 + 10 = 58 bytes make 118. Keeping 117 removes the
  // last byte of the second record, while the count still says 2.
  bed.frontEnd.openFiles.push_back(PackOfRecords(bed, {"A.BMP", "B.BMP"}, 2 + 58 + 58 - 1));
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Damaged);
  EXPECT_EQ(bed.frontEnd.status(),
            "Update Pack DAMAGED! - record 2 of 2 is cut short: it and those after it were not "
            "applied");
  // The record before the cut is applied and stays, although the result is Damaged.
  EXPECT_EQ(EntryBytes(bed.state, 0), Filled(0xA0));
  EXPECT_EQ(EntryBytes(bed.state, 1), SampleBytes(20, 5));
}

TEST(LoadUpdatePack, UnreadablePackChangesNothingAndSaysSo) {
  TPackTestbed bed;
  bed.OpenArchive({{"A.BMP", SampleBytes(20, 5)}});
  const std::string pack = PackOfRecords(bed, {"A.BMP"});
  bed.frontEnd.openFiles.push_back(pack);
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, "NotThePassword"),
            TPackCommandResult::NotApplied);
  EXPECT_EQ(
      bed.frontEnd.status(),
      "Update Pack NOT APPLIED! - its DATA cannot be read: wrong password, or a damaged pack");
  EXPECT_EQ(EntryBytes(bed.state, 0), SampleBytes(20, 5));
  // Progress that was begun is also ended when the pack cannot be read.
  EXPECT_EQ(bed.progress.ends, 1);
}

TEST(PackCommands, RefusalsAndCancels) {
  TPackTestbed bed;
  bed.OpenArchive(SourceEntries());
  auto save = [&](const std::vector<std::int32_t>& selected, const std::string& password) {
    return SaveUpdatePack(bed.state, bed.frontEnd, bed.progress, selected, password,
                          DefaultHomePageUrl);
  };
  EXPECT_EQ(save({}, TestPassword), TPackCommandResult::Refused);
  EXPECT_EQ(save({0}, ""), TPackCommandResult::Refused);
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, ""), TPackCommandResult::Refused);
  EXPECT_EQ(bed.frontEnd.messages,
            (std::vector<std::string>{"You must select at least one files to build an Update Pack.",
                                      EmptyPackPasswordText, EmptyPackPasswordText}));
  // No file dialog was opened: an empty selection and an empty password are refused before either
  // one.
  EXPECT_TRUE(bed.frontEnd.proposedSaveNames.empty());
  EXPECT_TRUE(bed.frontEnd.openFilters.empty());

  // No file name is queued, which the fake front end treats as a cancelled dialog.
  EXPECT_EQ(save({0}, TestPassword), TPackCommandResult::Cancelled);  // save dialog cancelled
  EXPECT_EQ(LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, TestPassword),
            TPackCommandResult::Cancelled);
  const std::string pack = bed.dir.file("P.QVK");
  WriteFileBytes(pack, BytesOf("old"));
  bed.frontEnd.answer = false;
  bed.frontEnd.saveFiles.push_back(pack);
  EXPECT_EQ(save({0}, TestPassword), TPackCommandResult::Cancelled);
  EXPECT_EQ(ReadFileBytes(pack), BytesOf("old"));
  // None of the calls so far got as far as starting the progress display.
  EXPECT_EQ(bed.progress.begins, 0);

  // With Yes as the answer, the overwrite question cannot be what stops the next call; the refusal
  // comes from the chosen name being the open archive.
  bed.frontEnd.answer = true;
  bed.frontEnd.saveFiles.push_back(bed.dir.file("WAR.DIR"));
  EXPECT_EQ(save({0}, TestPassword), TPackCommandResult::Refused);
  EXPECT_EQ(
      bed.frontEnd.messages.back(),
      bed.dir.file("WAR.DIR") + " is the open archive: choose another name for the Update Pack.");
  EXPECT_EQ(EntryBytes(bed.state, 0), SourceEntries()[0].bytes);

  TPackTestbed empty;
  empty.OpenArchive({});
  // No file is queued here, so reaching the dialog would give Cancelled. Refused shows that the
  // check for an empty archive comes first.
  EXPECT_EQ(LoadUpdatePack(empty.state, empty.frontEnd, empty.progress, TestPassword),
            TPackCommandResult::Refused);
  EXPECT_EQ(empty.frontEnd.messages,
            std::vector<std::string>{
                "You Must load a valid Tarvanix WAR file to load a Tarvex Update Pack"});
}

TEST(SaveUpdatePack, EntryPastTheEndOfTheArchiveFailsWithoutAnyFile) {
  auto bytes = BuildWarArchive({{"A.BMP", SampleBytes(100, 1)}, {"B.BMP", SampleBytes(100, 2)}});
  // B's Size fits the file but its bytes run past its end: the open lists it.
  const auto size = static_cast<std::uint16_t>(bytes.size() - 1);
  // The second directory record starts at 48 and its Size is at offset 36 within it.
  StoreU16(bytes.data() + 48 + 36, size);
  TPackTestbed bed;
  bed.OpenArchiveBytes(bytes, "A.DIR");
  ASSERT_EQ(bed.state.EntryCount, 2);
  const std::string pack = bed.dir.file("P.QVK");
  WriteFileBytes(pack, BytesOf("old"));
  bed.frontEnd.saveFiles.push_back(pack);
  try {
    // A read error leaves the command as an exception, not as a result. The checks after the catch
    // show what is settled before it gets out: the status is set, progress is ended and the
    // temporary file is gone.
    SaveUpdatePack(bed.state, bed.frontEnd, bed.progress, {0, 1}, TestPassword, DefaultHomePageUrl);
    FAIL() << "no error";
  } catch (const StreamError& error) {
    EXPECT_STREQ(error.what(), "Stream read error");
  }
  EXPECT_EQ(bed.frontEnd.status(), "FAILED!");
  EXPECT_EQ(bed.progress.ends, 1);
  EXPECT_EQ(ReadFileBytes(pack), BytesOf("old"));
  EXPECT_EQ(bed.FolderNames(), (std::vector<std::string>{"A.DIR", "P.QVK"}));
}

TEST(PackCommands, ThePasswordIsNeverShown) {
  TPackTestbed bed;
  bed.OpenArchive(SourceEntries());
  bed.BuildPack({0}, bed.dir.file("P.QVK"));
  bed.frontEnd.openFiles.push_back(bed.dir.file("P.QVK"));
  // A failing load as well as a good build, so both kinds of text are searched below.
  LoadUpdatePack(bed.state, bed.frontEnd, bed.progress, "Wrong");
  for (const auto& texts : {bed.frontEnd.statuses, bed.frontEnd.messages, bed.frontEnd.errors}) {
    for (const auto& text : texts) {
      EXPECT_EQ(text.find(TestPassword), std::string::npos) << text;
      // find is case-sensitive: the failure status itself contains "wrong password" in lower case
      // and does not count as a hit. Capitalizing that message would make this check fail.
      EXPECT_EQ(text.find("Wrong"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace tarvex
