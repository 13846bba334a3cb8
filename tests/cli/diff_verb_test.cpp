/*
 * Runs the diff verb on two small archives and checks its exit status and both output streams: 0
 * for no difference, 1 for differences, 2 for trouble. The fixture writes a fresh pair of archives
 * before each test and the tests pass their paths to RunTool; one test first damages the newer
 * archive to force a read error.
 */
#include <gtest/gtest.h>

#include "tarvex_run.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::BytesOf;
using testing::RunTool;
using testing::TRun;
using testing::TTempDir;

class DiffVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteArchive(older, {{"A.TXT", BytesOf("a")},
                                  {"DUP.DAT", BytesOf("1")},
                                  {"DUP.DAT", BytesOf("2")},
                                  {"GONE.PCX", BytesOf("g")},
                                  {"Odd\xE9.DAT", BytesOf("odd")}});
    // DUP.DAT stands twice in the older archive and three times here, so repeats pair by
    // occurrence: 1 with 1, 2 with two, and 3 has no partner and counts as added.
    testing::WriteArchive(newer, {{"Odd\xE9.DAT", BytesOf("ODD")},
                                  {"DUP.DAT", BytesOf("1")},
                                  {"A.TXT", BytesOf("a")},
                                  {"DUP.DAT", BytesOf("two")},
                                  {"DUP.DAT", BytesOf("3")},
                                  {"NEW.BMP", {}}});
  }
  // Members are initialised in declaration order, so dir must stay above the two paths built from
  // it.
  TTempDir dir;
  const std::string older = dir.file("OLD.DIR");
  const std::string newer = dir.file("NEW.DIR");
};

TEST_F(DiffVerb, OneLinePerDifferenceInTheOrderOfNewThenRemoved) {
  const TRun run = RunTool({"diff", older, newer});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "changed\tOdd\\xE9.DAT\n"
            "changed\tDUP.DAT\n"
            "added\tDUP.DAT\n"
            "added\tNEW.BMP\n"
            "removed\tGONE.PCX\n");
  // The two that are the same are A.TXT, moved from index 0 to 2, and the first DUP.DAT: a new
  // position alone is no difference.
  EXPECT_EQ(run.err, "2 changed, 2 added, 1 removed, 2 the same\n");

  const TRun json = RunTool({"diff", "--json", older, newer});
  EXPECT_EQ(json.status, 1) << json.err;
  // JSON doubles the backslash of the escaped name, while name_latin1 carries byte E9 as UTF-8, C3
  // A9.
  EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
            "{\"difference\":\"changed\",\"name\":\"Odd\\\\xE9.DAT\",\"name_latin1\":\"Odd\xC3\xA9."
            "DAT\",\"name_hex\":\"4F6464E92E444154\",\"old_index\":4,\"new_index\":0,\"old_size\":"
            "3,\"new_size\":3}\n");
  EXPECT_NE(json.out.find("{\"difference\":\"removed\",\"name\":\"GONE.PCX\",\"name_latin1\":"
                          "\"GONE.PCX\",\"name_hex\":\"474F4E452E504358\",\"old_index\":3,"
                          "\"new_index\":null,\"old_size\":1,\"new_size\":null}\n"),
            std::string::npos)
      << json.out;
}

TEST_F(DiffVerb, TheSameArchivesExitZeroAndTroubleExitsTwo) {
  const TRun same = RunTool({"diff", "-q", older, older});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.err, "");

  testing::WriteFileBytes(dir.file("NOT.DIR"), BytesOf("no archive at all"));
  struct TCase {
    std::vector<std::string> args;
    std::string errPart;
  };
  const TCase cases[] = {
      {{"diff", older}, "tarvex diff: missing NEW"},
      {{"diff", older, newer, "--bogus"}, "unknown option '--bogus'"},
      {{"diff", older, dir.file("MISSING.DIR")}, "NOT FOUND"},
      {{"diff", dir.path(), newer}, "it is a folder, not an archive"},
      {{"diff", older, dir.file("NOT.DIR")}, "is not an archive of the game"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.errPart);
    const TRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
}

// A record that points past the end of its file cannot be compared: that is trouble, not a
// difference.
TEST_F(DiffVerb, AnEntryThatCannotBeReadIsTrouble) {
  // Entry 2 here is A.TXT, equal in both archives until byte 2 * 48 + 36 = 132 changes. The sizes
  // then differ, yet the run must end in 2, not 1.
  std::vector<std::uint8_t> bytes = testing::ReadFileBytes(newer);
  // Entry 2's Size, at byte 36 of its record: more than the bytes after its Offset.
  bytes[2 * 48 + 36] = 0x7F;
  testing::WriteFileBytes(newer, bytes);
  const TRun run = RunTool({"diff", older, newer});
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.err.find("tarvex diff: Stream read error: entry 2 of"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tarvex::cli
