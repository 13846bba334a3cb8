/*
 * Runs the command-line tool's verbs and checks what a user would notice: exit status, both output
 * streams and the bytes left on disk. Most tests build a small archive in a temporary folder, call
 * Tarvex, which runs the tool inside the test process, and then read the files back; one test
 * spawns the program itself. Two tests hold an archive open through a handle and one breaks a
 * write half way, and there the scope of a block decides when the tool can have the file again.
 * Two stream buffers play an output that is full and an input that has no end.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/war_file.h"
#include "cli/verbs.h"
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

// Each call gets fresh streams, so a test can compare them in full. As the tool runs in this
// process, the environment variables, armed faults and open handles of the test act on it.
ToolRun Tarvex(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunTarvex(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliTest, ListWritesOneEscapedLinePerEntry) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  // Data starts at 48 bytes for each entry plus 48 more: 192 for these three. "abc" fills 192 to
  // 194, so the empty entry and the one after it both stand at 195. The second name has a
  // backslash, a control byte and a byte above 0x7F, and all three come out escaped.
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
  // The tabs on both sides keep a kind's word inside an entry name from satisfying the check.
  for (const char* kind : {"\tbitmap\t", "\tpcx\t", "\twave\t", "\ttext\t", "\tother\t"}) {
    EXPECT_NE(run.out.find(kind), std::string::npos) << kind;
  }
}

TEST(CliTest, ExtractChosenEntriesOrAll) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive,
                        {{"A.DAT", BytesOf("a")}, {"../B.DAT", BytesOf("b")}, {"C.DAT", {}}});
  // Indexes count from 0, so A.DAT is left out. The slash in ../B.DAT becomes an underscore, which
  // keeps the file inside the output folder. The empty C.DAT is reported by its bare name instead
  // of a path.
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

  // Seven bytes do not fit where three were, and without --yes the question counts as answered
  // with no.
  run = Tarvex({"import", archive, "0", dir.file("long")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("ERROR! Input file is bigger than the current entry\n"),
            std::string::npos);

  run = Tarvex({"import", archive, "0", dir.file("long"), "--yes"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "DONE! Tarvanix Data File Updated! - 7 bytes written.\n");
  // The data began at 96 and the file ended at 99. The one-byte import left that end in place and
  // the refused import appended nothing, so the seven bytes land at 99.
  EXPECT_EQ(Tarvex({"list", archive}).out, "0\tother\t7\t99\t0\tA.DAT\n");
}

TEST(CliTest, ExtractIntoTheArchivesFolderLeavesTheArchiveWhole) {
  TTempDir dir;
  const std::string archive = dir.file("WARX.DIR");
  // One entry bears the archive's own file name, so extracting it here would overwrite the archive
  // while it is being read.
  testing::WriteArchive(archive,
                        {{"A.DAT", BytesOf("a")}, {"WARX.DIR", BytesOf("12345")}, {"C.DAT", {}}});
  const auto archiveBytes = ReadFileBytes(archive);
  std::filesystem::create_directory(dir.file("sub"));
  // sub/.. is the archive's folder spelled another way. Comparing path strings would miss that the
  // target is the archive, so the file itself has to be recognised.
  const ToolRun run = Tarvex({"extract", archive, "-o", dir.file("sub/..")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarvex extract: Cannot create file " + dir.file("sub/../WARX.DIR") + "\n");
  EXPECT_EQ(ReadFileBytes(archive), archiveBytes);
  EXPECT_EQ(Tarvex({"list", archive}).err, "3 Entry Found\n");
}

TEST(CliTest, ExtractRefusesPlantedLinksAndSaysSoInItsStatus) {
  TTempDir dir;
  TTempDir out;
  const std::string archive = dir.file("WARX.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("a")}, {"B.DAT", BytesOf("b")}});
  const std::string victim = dir.file("victim");
  WriteFileBytes(victim, BytesOf("precious"));
  // Writing B.DAT through this link would change a file outside the output folder.
  ASSERT_EQ(::symlink(victim.c_str(), out.file("B.DAT").c_str()), 0);
  const ToolRun run = Tarvex({"extract", archive, "-o", out.path()});
  // Status 3 tells a run that finished but left something out from one that failed with 1: A.DAT
  // is written, B.DAT is refused and counted.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "A.DAT Saved to " + out.file("A.DAT") + "\n");
  EXPECT_EQ(run.err,
            "B.DAT Not Saved: B.DAT is a symbolic link\ntarvex extract: 1 entry not extracted\n");
  EXPECT_EQ(ReadFileBytes(victim), BytesOf("precious"));
}

TEST(CliTest, DemoReplacesAnArchiveOnlyWithForceAndNeverOneHeldOpen) {
  TTempDir dir;
  const std::string archive = dir.file("WARDEMO.DIR");
  // The old content is no archive, so the refusal rests on a file being there and not on what it
  // holds.
  WriteFileBytes(archive, BytesOf("an archive of the game"));
  ToolRun run = Tarvex({"demo", archive});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarvex demo: " + archive + " exists; --force replaces it\n");
  EXPECT_EQ(ReadFileBytes(archive), BytesOf("an archive of the game"));
  {
    // The handle and the tool live in one process, so the lock must conflict between two opens of
    // the same process; one owned by the process, as fcntl's F_SETLK gives, would let the second
    // through. The bytes are compared because truncating before locking would already have emptied
    // the file.
    const auto held = TWarFile::OpenExclusive(archive);
    run = Tarvex({"demo", archive, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvex demo: Cannot create file " + archive + ": it is in use\n");
    EXPECT_EQ(ReadFileBytes(archive), BytesOf("an archive of the game"));
  }
  EXPECT_EQ(Tarvex({"demo", archive, "--force"}).status, 0);
  EXPECT_EQ(Tarvex({"list", archive}).status, 0);
}

TEST(CliTest, PackBuildDoesNotReplaceAnArchiveHeldOpen) {
  TTempDir dir;
  const std::string source = dir.file("WARSRC.DIR");
  const std::string held = dir.file("WARG.DIR");
  testing::WriteArchive(source, {{"A.DAT", BytesOf("a")}});
  testing::WriteArchive(held, {{"G.DAT", BytesOf("game")}});
  const auto heldBytes = ReadFileBytes(held);
  ::setenv("TARVEX_PACK_PASSWORD", "secret", 1);
  // Declared outside the block so that the handle is closed and the variable removed before any
  // assertion runs.
  ToolRun run;
  {
    const auto window = TWarFile::OpenExclusive(held);
    run = Tarvex({"pack", "build", source, held, "0", "--yes"});
  }
  ::unsetenv("TARVEX_PACK_PASSWORD");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Cannot create file " + held), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(held), heldBytes);
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(item.path().filename().string());
  }
  // A directory iterator has no fixed order, hence the sort. A temporary file left behind by the
  // failed build would show up in this list.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"WARG.DIR", "WARSRC.DIR"}));
}

// An output that takes nothing, as a full disk does.
class TFullBuffer : public std::streambuf {
 protected:
  // Returning eof here and zero from xsputn is how a stream buffer reports a failed write. An
  // ostream does not throw by default but sets an error bit, which the tool has to look at before
  // it picks its status.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CliTest, OutputThatCannotBeWrittenIsAFailure) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("a")}});
  TFullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(RunTarvex({"list", archive}, out, err), 1);
  EXPECT_EQ(err.str(), "1 Entry Found\ntarvex list: cannot write the output\n");
}

// The real program, its standard output on /dev/full: what the shell sees.
TEST(CliTest, ProgramExitsWithOneWhenStandardOutputIsFull) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("a")}});
  const std::string errFile = dir.file("err.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in order before the program starts: descriptor 1 goes to the
  // device, where writes fail for lack of space, and descriptor 2 to a file the test reads later.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn wants char* and not const char*, so the arguments sit in strings whose buffers can
  // be handed over. The null pointer ends the list.
  std::string tool = TARVEX_TOOL;
  std::string verb = "list";
  std::string path = archive;
  char* argv[] = {tool.data(), verb.data(), path.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // A buffered output can accept this short listing and fail only when flushed, so the status is
  // right only if the flush is checked before the exit.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto err = ReadFileBytes(errFile);
  EXPECT_NE(std::string(err.begin(), err.end()).find("cannot write the output"), std::string::npos);
}

TEST(CliTest, ImportAndPasteRefuseFilesThatAreNotRegular) {
  TTempDir dir;
  const std::string archive = dir.file("WARCLI.DIR");
  testing::WriteArchive(archive, {{"A.BMP", BytesOf("aaa")}});
  const auto archiveBytes = ReadFileBytes(archive);
  const std::string fifo = dir.file("picture.png");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string verb : {"import", "paste"}) {
    for (const std::string& file : {fifo, std::string("/dev/null")}) {
      // With --yes, an unanswered question cannot be what stops the run. /dev/null would otherwise
      // read as an empty file and pass for zero bytes.
      const ToolRun run = Tarvex({verb, archive, "0", file, "--yes"});
      EXPECT_EQ(run.status, 1) << verb << " " << file;
      EXPECT_EQ(run.err, verb == "import" ? "tarvex import: Cannot open file " + file +
                                                ": it is not a regular file\n"
                                          : "tarvex paste: cannot read the picture " + file +
                                                ": it is not a regular file\n");
      EXPECT_EQ(run.out, "");
    }
  }
  // The open archive is no source either: it is held with no sharing.
  const ToolRun run = Tarvex({"import", archive, "0", archive, "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarvex import: Cannot open file " + archive + "\n");
  EXPECT_EQ(ReadFileBytes(archive), archiveBytes);
}

// A FIFO in the archive's place is refused at once by the reading verbs and the writing ones,
// before a journal could be made beside it.
TEST(CliTest, AnArchiveThatIsNotARegularFileIsRefusedWithoutWaiting) {
  TTempDir dir;
  const std::string fifo = dir.file("WARFIFO.DIR");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFileBytes(dir.file("short"), BytesOf("x"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", fifo}, {"import", fifo, "0", dir.file("short")}}) {
    const ToolRun run = Tarvex(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err,
              "tarvex " + args[0] + ": Cannot open file " + fifo + ": it is not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(fifo + "-journal"));
  }
}

TEST(CliTest, AJournalOthersMayWriteIsLeftAloneAndTheMessageSaysHowToMoveIt) {
  TTempDir dir;
  const std::string archive = dir.file("WAR'S.DIR");
  testing::WriteArchive(archive, {{"A.DAT", BytesOf("aaaa")}});
  const auto original = ReadFileBytes(archive);
  const std::string journal = archive + "-journal";
  WriteFileBytes(journal, BytesOf("planted"));
  // Unlike the mode given at creation, chmod ignores the umask, so the journal really becomes
  // writable by everyone.
  ASSERT_EQ(::chmod(journal.c_str(), 0666), 0);
  // A quote cannot be escaped inside single quotes, so it closes the string, adds \' and opens it
  // again: WAR'S becomes 'WAR'\''S'. The suggested command can then be pasted as it is.
  const std::string quoted = "'" + dir.file("WAR'\\''S.DIR-journal") + "'";
  const std::string leftAlone =
      "WAR'S.DIR: " + journal +
      " is not a journal to trust (other users may write it); it was left alone, and no change "
      "can be written until it is removed\n"
      "tarvex: move it aside (mv " +
      quoted + " '" + dir.file("WAR'\\''S.DIR-journal.foreign") +
      "') once you know it is not needed\n";
  ToolRun run = Tarvex({"list", archive});
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 matches only at the start: the warning comes first and the verb's own
  // note may follow.
  EXPECT_EQ(run.err.rfind(leftAlone, 0), 0u) << run.err;
  WriteFileBytes(dir.file("short"), BytesOf("x"));
  run = Tarvex({"import", archive, "0", dir.file("short")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, leftAlone + "tarvex import: Cannot create file " + journal +
                         ": a file of that name is not a journal to trust (other users may "
                         "write it); the archive was not changed\n");
  EXPECT_EQ(ReadFileBytes(archive), original);
  EXPECT_EQ(ReadFileBytes(journal), BytesOf("planted"));
}

TEST(CliTest, FailuresAndHelp) {
  TTempDir dir;
  // 2 is a command line that cannot be understood, 1 a valid one that failed. Giving no arguments
  // counts as the former, not as a request for help.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, 2},
      {{"--help"}, 0},
      {{"list", "--help"}, 0},
      {{"frobnicate"}, 2},
      {{"list"}, 2},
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
    // The count selects the operation that fails, so it depends on how many the write makes before
    // the entry's bytes. If that sequence changes, the number may have to follow; the ASSERT_NE
    // below catches a fault that strikes before the archive is altered.
    faults::Arm(10, faults::TFault::FailFromHere);
    EXPECT_THROW(UpdateWARfromStream(state, frontEnd, 0), StreamError);
    // Faults must be off before the tool runs, or its rollback would fail as well.
    faults::Disarm();
  }
  ASSERT_NE(ReadFileBytes(archive), original);
  // Entry 1 was not being written and extract only reads the archive, yet the rollback comes first
  // and covers the whole file.
  const ToolRun run = Tarvex({"extract", archive, "-o", dir.path(), "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.rfind("WARCLI.DIR restored after an interrupted write\n", 0), 0u) << run.err;
  EXPECT_EQ(ReadFileBytes(archive), original);
  EXPECT_FALSE(std::filesystem::exists(archive + "-journal"));
}

// An input that never ends, as `yes | tarvex decode - ...` would give.
class TEndlessInput : public std::streambuf {
 public:
  // Counts what was handed out, so reading too far shows even if the reader throws the surplus
  // away.
  std::size_t given = 0;

 protected:
  // Offers the whole chunk again on each call and never returns eof, so a reader waiting for the
  // end would not stop.
  int_type underflow() override {
    setg(chunk_, chunk_, chunk_ + sizeof chunk_);
    given += sizeof chunk_;
    return traits_type::to_int_type('y');
  }

 private:
  char chunk_[4096] = {};
};

// What "-" reads is held in memory: the read stops at the limit, whatever the input.
TEST(CliTest, StandardInputIsReadNoFurtherThanTheLimit) {
  TEndlessInput endless;
  std::istream in(&endless);
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(ReadAllInput(in, bytes, 100000));
  EXPECT_LE(bytes.size(), 100000u);
  // The slack is one read of 65536 bytes and one refill of 4096, so 169632 at most.
  EXPECT_LE(endless.given, 100000u + (1 << 16) + 4096);
  std::istringstream small("abc");
  // Input exactly as long as the limit is accepted, so the reader has to tell a full buffer from
  // input that goes on. Whatever the first call left in the vector must be gone.
  EXPECT_TRUE(ReadAllInput(small, bytes, 3));
  EXPECT_EQ(bytes, BytesOf("abc"));
}

}  // namespace
}  // namespace tarvex::cli
