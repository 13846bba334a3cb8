#include "archive/entry_search.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "archive/open_archive.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BytesOf;
using testing::TFakeFrontEnd;
using testing::TTempDir;

class EntrySearchTest : public ::testing::Test {
 protected:
  void Open(const std::vector<TNewEntry>& entries) {
    const std::string path = dir.file("WAR.DIR");
    testing::WriteArchive(path, entries);
    OpenWarDIR(state, ui, path, TOpenMode::ReadOnly);
    ASSERT_EQ(state.EntryCount, static_cast<std::int32_t>(entries.size()));
  }

  std::vector<TSearchHit> Search(TSearchOptions options, std::size_t budget = 0) {
    std::vector<std::pair<std::int32_t, TWarDirEntry>> entries;
    for (const std::int32_t index :
         SearchedEntries(state.WarEntries, state.EntryCount, options.allEntries)) {
      entries.emplace_back(index, state.WarEntries[static_cast<std::size_t>(index)]);
    }
    TEntrySearch search(*state.WarStream, std::move(entries), std::move(options));
    if (budget == 0) return search.All();
    std::vector<TSearchHit> hits;
    while (!search.Done()) {
      for (auto& hit : search.Step(budget)) hits.push_back(std::move(hit));
    }
    EXPECT_EQ(search.BytesDone(), search.BytesTotal());
    return hits;
  }

  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd ui;
};

std::string Describe(const TSearchHit& hit) {
  return std::to_string(hit.entry) + ":" + std::to_string(hit.line) + ":" +
         std::to_string(hit.column) + ":" + hit.text;
}

std::vector<std::string> Described(const std::vector<TSearchHit>& hits) {
  std::vector<std::string> shown;
  for (const auto& hit : hits) shown.push_back(Describe(hit));
  return shown;
}

TEST_F(EntrySearchTest, FindsLinesOfTextEntriesAsTheEditorCountsThem) {
  Open({{"UNIT.STR", BytesOf("Knight\r\nknight and KNIGHT\r\nbishop\r\n")},
        {"UNIT.BMP", BytesOf("BMknight")},
        {"MAP.MIS", BytesOf("a lone\nLF and a lone\rCR stay in the line: knight")},
        {"EMPTY.STR", {}}});
  EXPECT_EQ(
      Described(Search({.pattern = "knight"})),
      (std::vector<std::string>{"0:2:0:knight and KNIGHT",
                                "2:1:42:a lone\nLF and a lone\rCR stay in the line: knight"}));
  // Without case, every line once, at its first match; with all entries, the picture too.
  EXPECT_EQ(
      Described(Search({.pattern = "KNIGHT", .caseSensitive = false, .allEntries = true})),
      (std::vector<std::string>{"0:1:0:Knight", "0:2:0:knight and KNIGHT", "1:1:2:BMknight",
                                "2:1:42:a lone\nLF and a lone\rCR stay in the line: knight"}));
  EXPECT_TRUE(Search({.pattern = "\xC9t\xC9"}).empty());
}

TEST_F(EntrySearchTest, CaseFoldsTheEightBitLetters) {
  Open({{"A.STR", BytesOf("\xC9T\xC9 \xD7")}, {"B.STR", BytesOf("\xF7")}});
  EXPECT_EQ(Search({.pattern = "\xE9t\xE9", .caseSensitive = false}).size(), 1u);
  // The multiplication and division signs are no letters.
  EXPECT_TRUE(Search({.pattern = "\xF7", .caseSensitive = false}).size() == 1);
  EXPECT_TRUE(Search({.pattern = "\xF7 ", .caseSensitive = false}).empty());
}

TEST_F(EntrySearchTest, PiecesMissNothingAcrossTheirEdges) {
  // Lines of 10 bytes; the pattern and the CR LF pairs fall across every piece's edge somewhere.
  std::string text;
  for (int line = 1; line <= 30000; ++line) {
    text += line % 997 == 0 ? "ab needle\r\n" : "abcdefgh\r\n";
  }
  text += "needle";
  Open({{"BIG.STR", BytesOf(text)}});
  std::vector<std::string> expected;
  for (int line = 997; line <= 30000; line += 997) {
    expected.push_back("0:" + std::to_string(line) + ":3:ab needle");
  }
  expected.push_back("0:30001:0:needle");
  EXPECT_EQ(Described(Search({.pattern = "needle"})), expected);
  EXPECT_EQ(Described(Search({.pattern = "needle"}, 1)), expected);
}

TEST_F(EntrySearchTest, LongLinesAreCutAroundTheMatch) {
  const std::string before(1000, 'x');
  const std::string after(1000, 'y');
  Open({{"LONG.STR", BytesOf(before + "HIT" + after + "\r\nnext")}});
  const auto hits = Search({.pattern = "HIT"});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].column, 1000);
  EXPECT_EQ(hits[0].offset, 1000);
  EXPECT_TRUE(hits[0].cutBefore);
  EXPECT_TRUE(hits[0].cutAfter);
  EXPECT_EQ(hits[0].text.size(), HitLineBytes);
  EXPECT_NE(hits[0].text.find("xHITy"), std::string::npos);
}

TEST_F(EntrySearchTest, PatternsThatCannotBeSearchedForAreRefused) {
  Open({{"A.STR", BytesOf("a\r\nb")}});
  EXPECT_EQ(PatternProblem(""), "The pattern is empty");
  EXPECT_EQ(PatternProblem("a\r\nb"), "The pattern cannot hold a line break");
  EXPECT_EQ(PatternProblem("b"), "");
  EXPECT_THROW(TEntrySearch(*state.WarStream, {}, {.pattern = "\n"}), std::invalid_argument);
}

}  // namespace
}  // namespace tarvex
