/*
 * Checks CompareArchives, which pairs the entries of two opened archives by name and compares
 * their bytes. The cases write an older and a newer archive to a temporary folder, open both
 * read-only and compare the whole result, order included. Two plain tests cover what the cases
 * cannot: the index list made from a finished comparison, and an entry whose data cannot be read.
 */
#include "archive/archive_compare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/open_archive.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::TFakeFrontEnd;
using testing::TTempDir;

using D = TEntryDifference;

struct TOpened {
  explicit TOpened(const std::string& path)
      : state(std::filesystem::path(path).parent_path().string()) {
    OpenWarDIR(state, frontEnd, path, TOpenMode::ReadOnly);
    // GoogleTest's ASSERT macros return from the function, which a constructor does not allow, so
    // a failed open is recorded here and the test runs on.
    EXPECT_TRUE(state.WarStream) << frontEnd.status();
  }
  TVarConst state;
  TFakeFrontEnd frontEnd;
};

// Expected rows hold the difference, the older index and the newer index, with -1 on the side that
// lacks the entry. Rows follow the newer archive's order, and the removed entries come after them
// in the older one's order. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct TCompareCase {
  const char* name;
  std::vector<TNewEntry> older;
  std::vector<TNewEntry> newer;
  std::vector<TEntryComparison> expected;
};

// The parentheses choose the constructor that takes a count and a value; braces would mean a list
// of two elements.
std::vector<std::uint8_t> Run(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

class CompareTest : public ::testing::TestWithParam<TCompareCase> {};

TEST_P(CompareTest, MatchesByNameAndComparesBytes) {
  const TCompareCase& test = GetParam();
  TTempDir dir;
  testing::WriteArchive(dir.file("OLD.DIR"), test.older);
  testing::WriteArchive(dir.file("NEW.DIR"), test.newer);
  TOpened older(dir.file("OLD.DIR"));
  TOpened newer(dir.file("NEW.DIR"));
  const TArchiveComparison comparison = CompareArchives(older.state, newer.state);
  EXPECT_EQ(comparison.entries, test.expected);
  // Differ() is checked against the expected rows rather than a flag in the case. With no rows
  // any_of gives false, so two empty archives must count as equal.
  const bool differ =
      std::any_of(test.expected.begin(), test.expected.end(),
                  [](const TEntryComparison& e) { return e.difference != D::Same; });
  EXPECT_EQ(comparison.Differ(), differ);
}

// A large entry that differs only in its last byte, and one that differs only past the first
// chunk: the chunks are compared all the way.
std::vector<std::uint8_t> LastByteChanged() {
  // The size stays 200000, the same as the entry it is compared with, so sizes cannot settle the
  // matter and the contents have to be read to the end.
  std::vector<std::uint8_t> bytes = Run(200000, 7);
  bytes.back() = 8;
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(
        TCompareCase{"Equal",
                     {{"A.BMP", BytesOf("aa")}, {"B.TXT", {}}},
                     {{"A.BMP", BytesOf("aa")}, {"B.TXT", {}}},
                     {{D::Same, 0, 0}, {D::Same, 1, 1}}},
        TCompareCase{
            "ChangedAddedRemoved",
            {{"A.BMP", BytesOf("aa")}, {"GONE.PCX", BytesOf("g")}, {"C.WAV", BytesOf("c")}},
            {{"C.WAV", BytesOf("C")}, {"A.BMP", BytesOf("aa")}, {"NEW.TXT", BytesOf("n")}},
            {{D::Changed, 2, 0}, {D::Same, 0, 1}, {D::Added, -1, 2}, {D::Removed, 1, -1}}},
        TCompareCase{
            "SizeDiffers", {{"A", BytesOf("aa")}}, {{"A", BytesOf("aaa")}}, {{D::Changed, 0, 0}}},
        TCompareCase{"EmptyAgainstBytes", {{"A", {}}}, {{"A", BytesOf("a")}}, {{D::Changed, 0, 0}}},
        TCompareCase{"LastByteOfALargeEntry",
                     {{"BIG", Run(200000, 7)}},
                     {{"BIG", LastByteChanged()}},
                     {{D::Changed, 0, 0}}},
        TCompareCase{"LargeEntriesEqual",
                     {{"BIG", Run(200000, 7)}},
                     {{"BIG", Run(200000, 7)}},
                     {{D::Same, 0, 0}}},
        // The k-th entry of a repeated name goes with the k-th of the other archive.
        TCompareCase{
            "RepeatedNames",
            {{"R", BytesOf("1")}, {"X", {}}, {"R", BytesOf("2")}, {"R", BytesOf("3")}},
            {{"R", BytesOf("1")}, {"R", BytesOf("two")}},
            {{D::Same, 0, 0}, {D::Changed, 2, 1}, {D::Removed, 1, -1}, {D::Removed, 3, -1}}},
        TCompareCase{"RepeatedNameAdded",
                     {{"R", BytesOf("1")}},
                     {{"R", BytesOf("1")}, {"R", BytesOf("1")}},
                     {{D::Same, 0, 0}, {D::Added, -1, 1}}},
        // Names are the 36 bytes of the record: case counts.
        TCompareCase{"CaseCounts",
                     {{"a.bmp", BytesOf("a")}},
                     {{"A.BMP", BytesOf("a")}},
                     {{D::Added, -1, 0}, {D::Removed, 0, -1}}},
        TCompareCase{"BothEmpty", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows are out of order on purpose: Added at 3 comes before Changed at 1, and the result must
// still be 1, 3. Same and Removed rows add nothing.
TEST(CompareTest, ChangedOrAddedAreTheNewerIndexesInOrder) {
  TArchiveComparison comparison;
  comparison.entries = {
      {D::Added, -1, 3}, {D::Same, 0, 0}, {D::Changed, 2, 1}, {D::Removed, 1, -1}};
  EXPECT_EQ(comparison.ChangedOrAdded(), (std::vector<std::int32_t>{1, 3}));
}

// The size is changed in memory after the open, because a record in the file with a Size beyond
// the file's end would be taken as the end of the directory.
TEST(CompareTest, AnEntryOutsideItsFileIsTrouble) {
  TTempDir dir;
  testing::WriteArchive(dir.file("OLD.DIR"), {{"A", BytesOf("aaaa")}});
  testing::WriteArchive(dir.file("NEW.DIR"), {{"A", BytesOf("aaaa")}});
  TOpened older(dir.file("OLD.DIR"));
  TOpened newer(dir.file("NEW.DIR"));
  // As a record that runs past the end reads after the file was cut.
  newer.state.WarEntries[0].Size = 1000;
  // The sizes 4 and 1000 differ already, yet the answer must be an error that names the entry and
  // not a plain Changed.
  try {
    CompareArchives(older.state, newer.state);
    FAIL() << "no error";
  } catch (const StreamError& error) {
    EXPECT_NE(std::string(error.what()).find("entry 0 of"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tarvex
