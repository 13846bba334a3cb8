// tarvex grep: its lines, names and counts, which entries it searches, and its exit statuses.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "tarvex_run.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::BytesOf;
using testing::RawRecord;
using testing::TRun;
using testing::TTempDir;

class GrepVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteArchive(archive,
                          {{"UNITS.STR", BytesOf("Knight\r\nPeasant\r\nknight errant\r\nArcher")},
                           {"CAF\xC9.STR", BytesOf("\xC9T\xC9 KNIGHT\r\n")},
                           {"LONE.MIS", BytesOf("a\nKnight\rb")},
                           {"EMPTY.TIP", {}},
                           {"PIC.BMP", BytesOf("BM Knight")},
                           {"NOTES.STR", BytesOf("nothing -here")}});
    testing::WriteFileBytes(notes, BytesOf("just some notes\n"));
  }
  // "$A" as an argument stands for the archive, "$N" for a file that is no archive, "$M" for
  // one that is missing.
  TRun Run(std::vector<std::string> args) const {
    for (std::string& arg : args) {
      if (arg == "$A") arg = archive;
      if (arg == "$N") arg = notes;
      if (arg == "$M") arg = notes + ".missing";
    }
    return testing::RunTool(args);
  }

  TTempDir dir;
  const std::string archive = dir.file("WARGREP.DIR");
  const std::string notes = dir.file("notes.txt");
};

TEST_F(GrepVerb, PrintsLinesNamesAndCountsAndExitsAsGrepDoes) {
  struct TCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string errPart;
  };
  const TCase cases[] = {
      // Lines end at CR LF only; a lone LF or CR stays in its line, and is printed as it is.
      {{"grep", "Knight", "$A"}, 0, "UNITS.STR:1:Knight\nLONE.MIS:1:a\nKnight\rb\n", ""},
      {{"grep", "Archer", "$A"}, 0, "UNITS.STR:4:Archer\n", ""},
      // -i folds Latin-1; names are escaped as list prints them, the text is not.
      {{"grep", "-i", "knight", "$A"},
       0,
       "UNITS.STR:1:Knight\nUNITS.STR:3:knight errant\nCAF\\xC9.STR:1:\xC9T\xC9 KNIGHT\n"
       "LONE.MIS:1:a\nKnight\rb\n",
       ""},
      {{"grep", "--ignore-case", "\xE9t\xE9", "$A"}, 0, "CAF\\xC9.STR:1:\xC9T\xC9 KNIGHT\n", ""},
      {{"grep", "\xE9t\xE9", "$A"}, 1, "", ""},
      {{"grep", "-l", "-i", "knight", "$A"}, 0, "UNITS.STR\nCAF\\xC9.STR\nLONE.MIS\n", ""},
      {{"grep", "--files-with-matches", "nobody", "$A"}, 1, "", ""},
      // -c: every entry searched, those without a match too; a line counts once.
      {{"grep", "-c", "night", "$A"},
       0,
       "UNITS.STR:2\nCAF\\xC9.STR:0\nLONE.MIS:1\nEMPTY.TIP:0\nNOTES.STR:0\n",
       ""},
      {{"grep", "--count", "nobody", "$A", "*.TIP"}, 1, "EMPTY.TIP:0\n", ""},
      // Only the text entries, unless -a; ENTRY arguments narrow the search, in their order.
      {{"grep", "BM", "$A"}, 1, "", ""},
      {{"grep", "-a", "BM", "$A"}, 0, "PIC.BMP:1:BM Knight\n", ""},
      {{"grep", "Knight", "$A", "PIC.BMP"}, 1, "", "1 entry selected is no text entry"},
      {{"grep", "--all-entries", "Knight", "$A", "PIC.BMP"}, 0, "PIC.BMP:1:BM Knight\n", ""},
      {{"grep", "Knight", "$A", "*.MIS", "--index", "0"},
       0,
       "LONE.MIS:1:a\nKnight\rb\nUNITS.STR:1:Knight\n",
       ""},
      {{"grep", "Knight", "$A", "--name", "UNITS.STR"}, 0, "UNITS.STR:1:Knight\n", ""},
      {{"grep", "-i", "KNIGHT", "$A", "units.str"},
       0,
       "UNITS.STR:1:Knight\nUNITS.STR:3:knight errant\n",
       ""},
      {{"grep", "-q", "nothing", "$A"}, 0, "NOTES.STR:1:nothing -here\n", ""},
      {{"grep", "--", "-here", "$A"}, 0, "NOTES.STR:1:nothing -here\n", ""},
      // Trouble is 2.
      {{"grep", "Knight", "$A", "NOPE.STR"}, 2, "", "tarvex grep: no entry named NOPE.STR"},
      {{"grep", "", "$A"}, 2, "", "tarvex grep: The pattern is empty\nUsage:\n  grep "},
      {{"grep", "Knight"}, 2, "", "tarvex grep: missing ARCHIVE"},
      {{"grep", "-l", "-c", "Knight", "$A"}, 2, "", "excludes"},
      {{"grep", "--bogus", "Knight", "$A"}, 2, "", "unknown option '--bogus'"},
      {{"grep", "Knight", "$N"}, 2, "", "is not an archive of the game"},
      {{"grep", "Knight", "$M"}, 2, "", "NOT FOUND"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const TRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
}

// The search keeps only the part of a long line around the match; grep prints all of it, read
// a piece at a time, with a CR LF split between two pieces ending it and a lone CR kept.
TEST_F(GrepVerb, PrintsLongLinesWhole) {
  const std::string longLine = std::string(500, 'x') + "Knight" + std::string(300, 'y');
  const std::string split = "Knight" + std::string(64 * 1024 - 7, 'z');
  const std::string loneCr = "Knight" + std::string(64 * 1024 - 7, 'z') + "\rQ";
  testing::WriteArchive(archive, {{"LONG.STR", BytesOf(longLine + "\r\nend")},
                                  {"SPLIT.STR", BytesOf("first\r\n" + split + "\r\nnext")},
                                  {"LONECR.STR", BytesOf(loneCr)}});
  const TRun run = Run({"grep", "Knight", "$A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "LONG.STR:1:" + longLine + "\nSPLIT.STR:2:" + split +
                         "\nLONECR.STR:1:" + loneCr + "\n");
}

TEST_F(GrepVerb, SearchesTheOtherEntriesWhenOneLiesOutsideTheFileAndExits2) {
  std::vector<std::uint8_t> bytes;
  for (const auto& part : {RawRecord("A.STR", 6, 144), RawRecord("B.STR", 50, 150),
                           RawRecord("", 0x7FFFFFFF, 0x7FFFFFFF), BytesOf("Knight")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  testing::WriteFileBytes(archive, bytes);
  const TRun run = Run({"grep", "Knight", "$A"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "A.STR:1:Knight\n");
  EXPECT_NE(run.err.find("entry 1 (B.STR) lies outside the file"), std::string::npos) << run.err;
}

TEST_F(GrepVerb, AnOutputThatCannotBeWrittenIsTrouble) {
  std::istringstream in;
  std::ostream broken(nullptr);
  std::ostringstream err;
  EXPECT_EQ(RunTarvex({"grep", "Knight", archive}, in, broken, err), 2);
  EXPECT_NE(err.str().find("cannot write the output"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tarvex::cli
