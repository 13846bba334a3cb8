/*
 * Checks what CheckArchiveLayout says about archives that are whole, damaged or wasteful. The
 * table of cases gives raw directory records and a number of bytes after them; the test joins
 * these into a file, opens it read-only as the program would, and compares the reported problems
 * with the expected lines. A separate test covers a directory with more records than the in-memory
 * table holds. The files are built by hand because several of them break rules that a proper
 * archive keeps.
 */
#include "archive/archive_check.h"

#include <gtest/gtest.h>

#include <ostream>

#include "archive/open_archive.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::RawRecord;
using testing::TTempDir;

constexpr std::int32_t Past = 0x7FFFFFFF;  // the record that ends the table

// One archive file and the problems it must give. Offsets count from the start of the file, so a
// case has to allow for its own table: in "shared and twins" four records take 192 bytes, A lies
// at 192 to 201 and B at 198 to 207, and so they share 198 to 201, 4 bytes.
struct TLayoutCase {
  const char* what;
  std::vector<std::vector<std::uint8_t>> records;
  std::size_t tail;                   // bytes after the records
  std::vector<std::string> problems;  // kind, " note" for a note, and text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLayoutCase; without it a failure would show the case as raw bytes.
void PrintTo(const TLayoutCase& c, std::ostream* os) {
  *os << c.what;
}

class ArchiveLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(ArchiveLayout, ReportsEachProblemOnce) {
  TTempDir dir;
  const TLayoutCase& c = GetParam();
  std::vector<std::uint8_t> bytes;
  for (const auto& r : c.records) bytes.insert(bytes.end(), r.begin(), r.end());
  // The tail follows the records directly. It serves as entry data, or in the cut-short cases as
  // the start of a record: one record and a tail of 20 make 68 bytes, which leaves 20 of 48 for
  // record 1.
  bytes.resize(bytes.size() + c.tail, 0xAA);
  const std::string path = dir.file("WARCHECK.DIR");
  testing::WriteFileBytes(path, bytes);
  TVarConst state(dir.path());
  testing::TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path, TOpenMode::ReadOnly);
  // Even the 30 bytes that hold no whole record have to open, since the check works on an opened
  // state and reports such a file itself.
  ASSERT_TRUE(state.WarStream);
  std::vector<std::string> texts;
  // The kind, whether it is a note, and the text go into one line per problem, so that the single
  // comparison of vectors below also covers the number of problems and their order.
  for (const TArchiveProblem& problem : CheckArchiveLayout(state)) {
    texts.push_back(std::string(ProblemKindWord(problem.kind)) +
                    (IsNote(problem.kind) ? " note" : "") + ": " + problem.text);
  }
  EXPECT_EQ(texts, c.problems);
}

// Two records and the end record make a table of 144 bytes; three, of 192.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveLayout,
    ::testing::Values(
        TLayoutCase{"clean",
                    {RawRecord("A", 4, 144), RawRecord("B", 6, 148), RawRecord("", Past, Past)},
                    10,
                    {}},
        TLayoutCase{"empty archive", {RawRecord("", Past, Past)}, 0, {}},
        TLayoutCase{"not an archive",
                    {},
                    30,
                    {"cut-short: record 0 is cut short: 30 of 48 bytes",
                     "no-archive: no entry: this is not an archive of the game"}},
        TLayoutCase{"record cut short",
                    {RawRecord("A", 0, 0)},
                    20,
                    {"cut-short: record 1 is cut short: 20 of 48 bytes"}},
        TLayoutCase{"negative size and offset",
                    {RawRecord("A", -5, 144), RawRecord("B", 2, -1), RawRecord("", Past, Past)},
                    2,
                    {"negative: entry 0 (A): Size -5 is negative",
                     "negative: entry 1 (B): Offset -1 is negative",
                     "unused note: bytes 144 to 145 (2) are used by no entry"}},
        TLayoutCase{"past the end",
                    {RawRecord("A", 100, 140), RawRecord("", Past, Past)},
                    100,
                    {"past-end: entry 0 (A): bytes 140 to 239 (100) run past the end of the file "
                     "(196 bytes)",
                     "unused note: bytes 96 to 139 (44) are used by no entry"}},
        TLayoutCase{"inside the table",
                    {RawRecord("A", 20, 10), RawRecord("B", 4, 144), RawRecord("", Past, Past)},
                    4,
                    {"over-directory: entry 0 (A): bytes 10 to 29 (20) overlap the directory table "
                     "(bytes 0 to 143)"}},
        // The record that ends the table is part of it, as it is for the writes that refuse to
        // land there, also where the file ends before it.
        TLayoutCase{"on the record that ends the table",
                    {RawRecord("A", 4, 144), RawRecord("B", 48, 96), RawRecord("", Past, Past)},
                    4,
                    {"over-directory: entry 1 (B): bytes 96 to 143 (48) overlap the directory "
                     "table (bytes 0 to 143)"}},
        TLayoutCase{
            "where that record would be",
            {RawRecord("A", 48, 96), RawRecord("B", 0, 0)},
            0,
            {"past-end: entry 0 (A): bytes 96 to 143 (48) run past the end of the file (96 bytes)",
             "over-directory: entry 0 (A): bytes 96 to 143 (48) overlap the directory table (bytes "
             "0 to 143)"}},
        TLayoutCase{
            "shared and twins",
            {RawRecord("A", 10, 192), RawRecord("B", 10, 198), RawRecord("C", 10, 192),
             RawRecord("", Past, Past)},
            16,
            {"overlapping: entry 0 (A) and entry 1 (B) share bytes 198 to 201 (4)",
             "twins note: entry 0 (A) and entry 2 (C) are twins: the same bytes 192 to 201 (10)",
             "overlapping: entry 1 (B) and entry 2 (C) share bytes 198 to 201 (4)"}},
        TLayoutCase{"unused between and after",
                    {RawRecord("A", 4, 150), RawRecord("B", 0, 154), RawRecord("", Past, Past)},
                    20,
                    {"unused note: bytes 144 to 149 (6) are used by no entry",
                     "unused note: bytes 154 to 163 (10) are used by no entry"}}));

// Records past the table may use any byte: one note says the rest is not checked, and no byte is
// called unused.
TEST(ArchiveLayoutTest, ADirectoryLongerThanTheTableIsOneNote) {
  // The file has 3005 records and the table takes 3000, which gives the 5 unread records in the
  // message.
  TTempDir dir;
  const std::string path = dir.file("WARLONG.DIR");
  testing::WriteFileBytes(path, testing::LongDirectoryArchive(3005));
  TVarConst state(dir.path());
  testing::TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path, TOpenMode::ReadOnly);
  ASSERT_TRUE(state.WarStream);
  const auto problems = CheckArchiveLayout(state);
  // The count is asserted first because a failed assertion leaves the test before problems[0] is
  // read from an empty list.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, TProblemKind::TableFull);
  EXPECT_TRUE(IsNote(problems[0].kind));
  EXPECT_EQ(problems[0].text,
            "the directory goes on past the 3000 entries the table holds: 5 records not read, nor "
            "checked");
}

}  // namespace
}  // namespace tarvex
