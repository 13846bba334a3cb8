#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "support/fault_points.h"
#include "support/stream_error.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::BytesOf;
using testing::ReadFileBytes;
using testing::TTempDir;
using testing::WriteFileBytes;

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Tarvex(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunTarvex(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliTest, ListWritesOneEscapedLinePerEntry) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(
      archive,
      {{"PIC.BMP", BytesOf("abc")}, {"Back\\slash\x01\xE9.MIS", {}}, {"snd.wav", BytesOf("w")}});
  const ToolRun run = Tarvex({"list", archive});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "0\tbitmap\t3\t192\t0\tPIC.BMP\n"
            "1\ttext\t0\t195\t1\tBack\\\\slash\\x01\\xE9.MIS\n"
            "2\tother\t1\t195\t0\tsnd.wav\n");
  EXPECT_EQ(run.err, "3 Entry Found\n");
}

TEST(CliTest, DemoArchiveListsEveryKind) {
  TTempDir dir;
  const std::string archive = dir.file("WARDEMO.DIR");
  ASSERT_EQ(Tarvex({"demo", archive}).status, 0);
  const ToolRun run = Tarvex({"list", archive});
  ASSERT_EQ(run.status, 0);
  for (const char* kind : {"\tbitmap\t", "\tpcx\t", "\twave\t", "\ttext\t", "\tother\t"}) {
    EXPECT_NE(run.out.find(kind), std::string::npos) << kind;
  }
}

TEST(CliTest, ExtractChosenEntriesOrAll) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive,
                        {{"A.DAT", BytesOf("a")}, {"../B.DAT", BytesOf("b")}, {"C.DAT", {}}});
  ToolRun run = Tarvex({"extract", archive, "-o", dir.file(""), "1", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "../B.DAT Saved to " + dir.file(".._B.DAT") + "\nC.DAT Saved to C.DAT\n");
  EXPECT_EQ(ReadFileBytes(dir.file(".._B.DAT")), BytesOf("b"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("A.DAT")));

  run = Tarvex({"extract", archive, "-o", dir.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFileBytes(dir.file("A.DAT")), BytesOf("a"));

  EXPECT_EQ(Tarvex({"extract", archive, "-o", dir.path(), "3"}).status, 1);
  EXPECT_EQ(Tarvex({"extract", archive, "-o", dir.file("nowhere")}).status, 1);
}

TEST(CliTest, ImportAnswersTheQuestionOnlyWithYes) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("aaa")}});
  WriteFileBytes(dir.file("short"), BytesOf("x"));
  WriteFileBytes(dir.file("long"), BytesOf("xxxxxxx"));

  ToolRun run = Tarvex({"import", archive, "0", dir.file("short")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "DONE! Tarvanix Data File Updated! - 1 bytes written.\n");

  run = Tarvex({"import", archive, "0", dir.file("long")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "ERROR! Input file is bigger than the current entry\n");

  run = Tarvex({"import", archive, "0", dir.file("long"), "--yes"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "DONE! Tarvanix Data File Updated! - 7 bytes written.\n");
  EXPECT_EQ(Tarvex({"list", archive}).out, "0\tother\t7\t99\t0\tA.DAT\n");
}

TEST(CliTest, FailuresAndHelp) {
  TTempDir dir;
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, 1},
      {{"--help"}, 0},
      {{"list", "--help"}, 0},
      {{"frobnicate"}, 1},
      {{"list"}, 1},
      {{"list", dir.file("NONE.DIR")}, 1},
      {{"import", dir.file("NONE.DIR"), "0", "x"}, 1},
  };
  for (const auto& [args, status] : cases) {
    const ToolRun run = Tarvex(args);
    EXPECT_EQ(run.status, status) << (args.empty() ? "" : args[0]);
    if (status != 0) {
      EXPECT_FALSE(run.err.empty());
    }
  }
  EXPECT_EQ(Tarvex({"list", dir.file("NONE.DIR")}).err,
            "File " + dir.file("NONE.DIR") + " NOT FOUND!\n");
}

TEST(CliTest, EveryVerbRollsBackAnInterruptedWriteAndSaysSo) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("aaaa")}, {"B.DAT", BytesOf("bbbb")}});
  const auto original = ReadFileBytes(archive);
  {
    // The disk fails for good at the entry's bytes: the journal stays, the archive is torn.
    TVarConst state(dir.path());
    testing::TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, archive);
    state.EntryBuffer = BytesOf("zz");
    faults::Arm(10, faults::TFault::FailFromHere);
    EXPECT_THROW(UpdateWARfromStream(state, frontEnd, 0), StreamError);
    faults::Disarm();
  }
  ASSERT_NE(ReadFileBytes(archive), original);
  const ToolRun run = Tarvex({"extract", archive, "-o", dir.path(), "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.rfind("WARCLI.DIR restored after an interrupted write\n", 0), 0u) << run.err;
  EXPECT_EQ(ReadFileBytes(archive), original);
  EXPECT_FALSE(std::filesystem::exists(archive + "-journal"));
}

}  // namespace
}  // namespace tarvex::cli
