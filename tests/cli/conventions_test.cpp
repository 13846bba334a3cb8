// What every verb shares: options, entry names and patterns, "-" for the standard streams, exit
// statuses, and how a reading verb opens the archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/war_file.h"
#include "cli/cli.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verbs.h"
#include "support/fault_points.h"
#include "support/stream_error.h"
#include "tarvex_run.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::BytesOf;
using testing::ReadFileBytes;
using testing::TTempDir;

using testing::TRun;

// GoogleTest builds a new fixture for each test, so every test starts from its own archive and
// empty folder. Within one test, though, all runs share them, and what one run writes the next one
// finds.
class Conventions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offsets in the tests come from this list. Six entries put the data at 48 * 7 = 336; the
    // sizes 11, 1, 1, 3, 4 and 5 then put B.TXT at 352 and the end of the file at 361. The names
    // give a duplicate, a byte above 0x7F and a name that is also a number.
    testing::WriteArchive(archive, {{"A.TXT", BytesOf("hello grep\n")},
                                    {"DUP.DAT", BytesOf("x")},
                                    {"DUP.DAT", BytesOf("y")},
                                    {"Odd\xE9.DAT", BytesOf("odd")},
                                    {"B.TXT", BytesOf("bee\n")},
                                    {"7", BytesOf("seven")}});
    std::filesystem::create_directory(folder);
  }

  // "$A" in an argument stands for the archive, "$D" for an empty folder beside it.
  std::string Placed(std::string text) const {
    for (const auto& [mark, path] : {std::pair{"$A", archive}, std::pair{"$D", folder}}) {
      // The search goes on behind the inserted path, so a mark that happens to occur within that
      // path is not replaced again in the same pass.
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, 2, path);
        at += path.size();
      }
    }
    return text;
  }
  // The arguments are taken by value because the marks are replaced in place; the caller's table
  // keeps them and can be used for another run. The input is what the tool reads for "-".
  TRun Run(std::vector<std::string> args, const std::string& input = "") {
    for (std::string& arg : args) arg = Placed(arg);
    return testing::RunTool(args, input);
  }

  // Must stay ahead of the two paths, since members are initialised in the order of declaration
  // and both paths are made from it.
  TTempDir dir;
  const std::string archive = dir.file("WARCONV.DIR");
  const std::string folder = dir.file("out");
};

// One command line and what it should give. How strictly the two texts are compared is up to the
// test: the big table looks for a part anywhere, while the test of -q wants it at the start and
// takes an empty errPart to mean that standard error is empty.
struct TCase {
  std::vector<std::string> args;
  int status;
  std::string out;  // all of standard output, unless `outPart`
  std::string errPart;
  bool outPart = false;
};

TEST_F(Conventions, OptionsNamesPatternsAndExitStatus) {
  // The rows run in order on one archive and one folder, so order matters. "*.TXT" writes A.TXT
  // into $D, which is why a later row that writes A.TXT again has --force, and importing empty
  // input into the entry named 7 comes after the rows that read "seven" from it. A new row that
  // writes belongs where no later row relies on the old state. The name 7 is refused as ambiguous
  // even though the last index is 5.
  const TCase cases[] = {
      // Options.
      {{"--version"}, 0, "tarvex (", "", true},
      {{"list", "--bogus", "$A"}, 2, "", "tarvex list: unknown option '--bogus'\nUsage:\n  list "},
      {{"--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"frobnicate"}, 2, "", "unknown verb 'frobnicate'"},
      {{"list", "$A", "$A"}, 2, "", "tarvex list: unexpected argument '$A'\nUsage:\n  list "},
      {{"list", "--", "--bogus"}, 1, "", "File --bogus NOT FOUND!"},
      {{"extract", "$A", "-o"}, 2, "", "tarvex extract: the option -o needs a value\n"},
      {{"extract", "$A"}, 2, "", "tarvex extract: missing the option -o\n"},
      {{"check"}, 2, "", "tarvex check: missing ARCHIVE\n"},
      {{"pack"}, 2, "", "tarvex pack: expected build or apply\n"},
      {{"pack", "build", "$A"}, 2, "", "tarvex pack: missing PACK\n"},
      {{"pack", "apply", "$A", "p", "q"}, 2, "", "tarvex pack: unexpected argument 'q'\n"},
      {{"decode", "$D/x.bmp"}, 2, "", "tarvex decode: missing the option -o\n"},
      {{"decode", "$D/missing.bmp", "-o", "$D/x.png"}, 6, "", "tarvex decode: $D/missing.bmp: "},
      {{"compact", "$A"}, 2, "", "-o"},
      {{"compact", "$A", "-o", "-"}, 2, "", "not -"},
      {{"export", "$A"}, 2, "", "-o"},
      {{"import", "$A", "0"}, 2, "", "FILE"},
      {{"check", "--help"}, 0, "check ARCHIVE [--json]", "", true},
      // One rule for files already there, -q and --verbose for every verb, dry runs.
      {{"demo", "$A"}, 1, "", "$A exists; --force replaces it, -n skips it"},
      {{"extract", "$A", "-o", "$D", "--force", "-n"}, 2, "", "excludes"},
      {{"list", "-q", "$A", "--verbose"}, 2, "", "excludes"},
      {{"import", "$A", "0", "-", "--dry-run"},
       0,
       "Would write entry 0 (A.TXT): 0 bytes in place at offset 336\n",
       ""},
      {{"compact", "$A", "-o", "$D/N.DIR", "--dry-run"},
       0,
       "Would write $D/N.DIR: 361 bytes",
       "",
       true},
      {{"help", "check"}, 0, "check ARCHIVE [--json]", "", true},
      {{"help"}, 0, "Verbs:\n", "", true},
      {{"help", "frobnicate"}, 2, "", "tarvex help: unknown verb 'frobnicate'"},
      {{"help", "list", "check"}, 2, "", "tarvex help: give one verb"},
      // cat: the entries' bytes one after the other, nothing when one selects nothing.
      {{"cat", "$A", "B.TXT", "A.*", "1"}, 0, "bee\nhello grep\nx", ""},
      {{"cat", "$A", "DUP.DAT"}, 0, "xy", ""},
      {{"cat", "$A", "A.TXT", "NOPE.DAT"}, 1, "", "tarvex cat: no entry named NOPE.DAT"},
      {{"cat", "$A"}, 2, "", "ENTRY"},
      // grep: a line found is 0, none 1, trouble 2; .TXT is no text entry, so -a searches it.
      // Lines end at CR LF: the lone LF is the line's last byte, printed as it is.
      {{"grep", "-a", "grep", "$A"}, 0, "A.TXT:1:hello grep\n\n", ""},
      {{"grep", "grep", "$A"}, 1, "", ""},
      {{"grep", "-a", "grep", "$A", "NOPE.DAT"}, 2, "", "tarvex grep: no entry named NOPE.DAT"},
      {{"grep", "x", "$D"}, 2, "", "it is a folder, not an archive"},
      {{"info", "$A"}, 0, "entries: 6\ntable: 6 of 3000 entries, 0% full\n", "", true},
      {{"info", "$A", "--json"}, 0, "{\"entries\":6,\"table_size\":3000,", "", true},
      {{"info"}, 2, "", "ARCHIVE"},
      // diff: its exit status is diff(1)'s, 2 for trouble of any kind.
      {{"diff", "$A", "$A"}, 0, "", "0 changed, 0 added, 0 removed, 6 the same"},
      {{"diff", "$A"}, 2, "", "tarvex diff: missing NEW\nUsage:\n  diff "},
      {{"diff", "$A", "--", "--bogus"}, 2, "", "File --bogus NOT FOUND!"},
      {{"pack", "build", "$A", "$D/p", "--all", "--changed-from", "$A"}, 2, "", "--changed-from"},
      // Entries by index, name, escaped name and pattern; "-o -" takes exactly one.
      {{"extract", "$A", "-o", "-", "0"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "A.TXT"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "Odd\\xE9.DAT"}, 0, "odd", ""},
      {{"extract", "$A", "-o", "-", "A.*"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "--", "A.TXT"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "DUP.DAT"}, 1, "", "DUP.DAT selects 2 entries"},
      {{"extract", "$A", "-o", "-", "*.TXT"}, 1, "", "*.TXT selects 2 entries"},
      {{"extract", "$A", "-o", "-"}, 2, "", "name one"},
      {{"extract", "$A", "-o", "-", "0", "1"}, 2, "", "name one"},
      {{"extract", "$A", "-o", "$D", "9"}, 1, "", "no entry 9 (the archive has 6)"},
      {{"extract", "$A", "-o", "$D", "NOPE.DAT"}, 1, "", "no entry named NOPE.DAT"},
      {{"extract", "$A", "-o", "$D", "*.PCX"}, 1, "", "no entry matches *.PCX"},
      {{"extract", "$A", "-o", "$D", "A.TXT", "*.PCX"}, 1, "", "no entry matches *.PCX"},
      {{"extract", "$A", "-o", "$D", "*.TXT", "B.TXT"}, 0, "A.TXT Saved", "", true},
      {{"extract", "$A", "-o", "$D", "-1"}, 1, "", "no entry named -1"},
      {{"import", "$A", "DUP.DAT", "-"}, 1, "", "DUP.DAT selects 2 entries"},
      {{"pack", "build", "$A", "$D/p", "*.NONE"}, 1, "", "no entry matches *.NONE"},
      // A number that is also a name picks neither; --index and --name pick one way only.
      {{"extract", "$A", "-o", "-", "7"}, 2, "", "say --index 7 or --name 7"},
      {{"pack", "build", "$A", "$D/p", "7"}, 2, "", "say --index 7 or --name 7"},
      {{"import", "$A", "7", "-"}, 2, "", "say --index 7 or --name 7"},
      {{"extract", "$A", "-o", "-", "--name", "7"}, 0, "seven", ""},
      {{"extract", "$A", "-o", "-", "--name=7"}, 0, "seven", ""},
      {{"extract", "$A", "-o", "-", "--index", "0"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "--index=5"}, 0, "seven", ""},
      {{"extract", "$A", "-o", "-", "--name", "A.*"}, 1, "", "no entry named A.*"},
      {{"extract", "$A", "-o", "-", "--name", "7", "0"}, 2, "", "name one"},
      // --name takes the words after it up to an option, as xargs hands them over.
      {{"extract", "$A", "-o", "$D", "--name", "7", "A.*"}, 1, "", "no entry named A.*"},
      {{"extract", "$A", "-o", "$D", "--index", "5", "0", "A.*", "--force"},
       0,
       "A.TXT Saved",
       "",
       true},
      {{"import", "$A", "--name", "7", "-"}, 0, "", "", true},
      {{"extract", "$A", "-o", "-", "--index", "x"},
       2,
       "",
       "tarvex extract: --index takes an index, not x\nUsage:\n  extract "},
      {{"extract", "$A", "-o", "-", "--name"}, 2, "", "--name needs a NAME"},
      {{"extract", "$A", "-o", "-", "--", "--name"}, 1, "", "no entry named --name"},
      {{"import", "$A", "--name", "A.TXT"}, 2, "", "tarvex import: missing FILE\nUsage:\n"},
      {{"import", "$A"}, 2, "", "tarvex import: missing ENTRY and FILE\nUsage:\n"},
      {{"paste", "$A", "0", "$D/p.png", "q"}, 2, "", "tarvex paste: unexpected argument 'q'\n"},
      {{"paste", "$A", "0", "$D/p.png", "--dither"},
       2,
       "",
       "tarvex paste: the option --dither requires --keep-palette\n"},
      {{"cat", "$A", "--"}, 2, "", "tarvex cat: missing ENTRY: name one or more\nUsage:\n"},
      {{"import", "$A", "--index", "0", "--name", "7", "-"}, 2, "", "give one --index or --name"},
      {{"paste", "$A", "$D/missing", "--name", "A.TXT"},
       1,
       "",
       "cannot read the picture $D/missing"},
      {{"list", "$A", "--name", "7"}, 2, "", "--name"},
      {{"pack", "apply", "$A", "$D/p", "--name", "A.TXT"}, 2, "", "--name A.TXT"},
      // Names and patterns with -i take A-Z and a-z as one.
      {{"extract", "$A", "-o", "-", "a.txt"}, 1, "", "no entry named a.txt"},
      {{"extract", "$A", "-o", "-", "-i", "a.txt"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "-", "--ignore-case", "odd\\xE9.*"}, 0, "odd", ""},
      {{"extract", "$A", "-o", "-", "--ignore-case", "--name", "b.txt"}, 0, "bee\n", ""},
      // Patterns are the shell's, [...] sets too.
      {{"extract", "$A", "-o", "-", "[!AD]*.TXT"}, 0, "bee\n", ""},
      // The name in JSON and in the lines of what was written is the one list prints.
      {{"list", "--json", "$A"},
       0,
       "\"name\":\"Odd\\\\xE9.DAT\",\"name_latin1\":\"Odd\xC3\xA9.DAT\"",
       "",
       true},
      {{"extract", "$A", "-o", "$D", "Odd\\xE9.DAT"}, 0, "Odd\\xE9.DAT Saved to ", "", true},
      // Errors say why, after the verb.
      {{"list", "$D"}, 1, "", "Cannot open file $D: it is a folder, not an archive"},
      {{"paste", "$A", "0", "$D/missing"},
       1,
       "",
       "tarvex paste: cannot read the picture $D/missing: no such file or directory"},
      {{"import", "$A", "0", "$D/missing"},
       1,
       "",
       "tarvex import: Cannot open file $D/missing: no such file or directory"},
      {{"compact", "$A", "-o", "$D"},
       1,
       "",
       "tarvex compact: Cannot create file $D: it is a folder"},
  };
  for (const TCase& c : cases) {
    // The joined arguments, marks still in place, go into the trace so that a failure names its
    // row.
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const TRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.outPart) {
      // Expected texts may hold the marks too, so they pass through the same replacement as the
      // arguments.
      EXPECT_NE(run.out.find(Placed(c.out)), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, Placed(c.out));
    }
    // An empty errPart is found in any text, so such rows say nothing about standard error; the
    // status message prints it if the run fails.
    EXPECT_NE(run.err.find(Placed(c.errPart)), std::string::npos) << run.err;
  }
}

// The name field of one line of list --json, as jq -r prints it.
std::string JsonName(const std::string& line) {
  // The closing quote and colon belong to the search text, which keeps it from matching the field
  // name_latin1.
  const std::string field = "\"name\":\"";
  std::string name;
  for (std::size_t i = line.find(field) + field.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\') ++i;
    name.push_back(line[i]);
  }
  return name;
}

TEST_F(Conventions, EveryNameListPrintsSelectsItsEntryAndNoOther) {
  // Each name could be mistaken for something else: an index, an option, a pattern, an escape, or
  // another name that differs in case or encoding only. "\\x41" is four characters and must not
  // select an entry called A. None contains $A or $D, which Run would replace with a path; $HOME
  // passes through unchanged.
  const std::string names[] = {
      "PLAIN.BMP",       "7",           "007",       "0",           "-n",     "--name",
      "*.PCX",           "[X].DAT",     "a b",       "back\\slash", "\\x41",  "CAF\xC9.DAT",
      "CAF\xC3\x89.DAT", "line\nbreak", "tab\there", "quote\"s",    "it's",   "$HOME",
      "semi;colon",      "\x7F",        "\xFF\xFE",  " lead",       "trail ", "UNITS.STR",
      "units.str"};
  std::vector<TNewEntry> entries;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The content carries the entry's number, so the output of an extract proves which entry was
    // selected and not merely that one was.
    entries.push_back({names[i], BytesOf("entry " + std::to_string(i))});
  }
  testing::WriteArchive(archive, entries);
  const TRun list = Run({"list", "--json", "$A"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::istringstream lines(list.out);
  // As xargs hands them to one --name; a name that looks like an option has one of its own.
  std::vector<std::string> all{"extract", "$A", "-o", "$D", "--name"};
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const std::string name = JsonName(line);
    // Lines come in index order, so the count of lines so far is the number the content must show.
    // A name that selected two entries would fail here as well, since "-o -" takes exactly one.
    EXPECT_EQ(Run({"extract", "$A", "-o", "-", "--name", name}).out,
              "entry " + std::to_string(count))
        << name;
    // --name stops taking words at the next option, so a name such as -n can only be the first
    // word after a --name of its own.
    if (name.starts_with("-")) all.push_back("--name");
    all.push_back(name);
  }
  // A line break printed raw in a name would split its line and raise this count.
  EXPECT_EQ(count, std::size(names));
  // One line for each entry written, which begins with its name as list prints it.
  const TRun extract = Run(all);
  EXPECT_EQ(extract.status, 0) << extract.err;
  std::istringstream saved(extract.out);
  std::size_t index = 0;
  for (std::string line; std::getline(saved, line); ++index) {
    ASSERT_LT(index, std::size(names));
    // Besides the form of the name this checks the order: entries are written by index, with none
    // skipped or doubled.
    EXPECT_EQ(line.rfind(EscapedName(names[index]) + " Saved to ", 0), 0u) << line;
  }
  EXPECT_EQ(index, std::size(names));
}

TEST_F(Conventions, DashReadsStandardInputAndWritesStandardOutput) {
  // "BEE\n" is as long as the "bee\n" it replaces, so it fits and no question comes up.
  TRun run = Run({"import", "$A", "B.TXT", "-"}, "BEE\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Run({"extract", "$A", "-o", "-", "B.TXT"}).out, "BEE\n");
  // Longer than the entry: the question is answered only with --yes.
  EXPECT_EQ(Run({"import", "$A", "B.TXT", "-"}, "a longer bee\n").status, 1);
  // 13 bytes for an entry of 4: the refused run before this one shows that the same input fails
  // without --yes.
  run = Run({"import", "$A", "B.TXT", "-", "--yes"}, "a longer bee\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Run({"extract", "$A", "-o", "-", "B.TXT"}).out, "a longer bee\n");
  // The longer entry must have been put where it covers no other entry's bytes, so the first entry
  // is read again.
  EXPECT_EQ(Run({"extract", "$A", "-o", "-", "0"}).out, "hello grep\n");
  // decode - must be told the format: standard input has no extension.
  run = Run({"decode", "-", "-o", "$D/p.png"}, "BM");
  // The input starts with the letters BM, yet the format is not guessed from the content: leaving
  // out the option is a usage error.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("give --bmp or --pcx"), std::string::npos) << run.err;
  // With the format given, the data itself is at fault. The message calls the source "standard
  // input" where a file's path would stand.
  run = Run({"decode", "-", "--bmp", "-o", "-"}, "no picture");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("tarvex decode: standard input: "), std::string::npos) << run.err;
}

TEST_F(Conventions, AFileThatIsNoArchiveFailsToList) {
  const std::string text = dir.file("notes.txt");
  testing::WriteFileBytes(text, BytesOf("just some notes\n"));
  for (const char* verb : {"list", "check"}) {
    const TRun run = Run({verb, text});
    EXPECT_EQ(run.status, 1) << verb;
    // The two streams are joined because the verbs need not report on the same one.
    EXPECT_NE((run.out + run.err).find("not an archive"), std::string::npos) << run.err;
  }
}

TEST_F(Conventions, ReadersShareTheArchiveAndNoneGetsPastAWriter) {
  const std::string inUse = "Cannot open file " + archive + ": it is in use";
  {
    // This handle is in the same process as the runs below, so the lock must hold between two
    // opens of one process too.
    const auto writer = TWarFile::OpenExclusive(archive);
    // All six only read the archive; those that also write, write to other files. The first
    // element spells out its type so that the rest of the list can be plain braces.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "$A"},
                                                 {"check", "$A"},
                                                 {"extract", "$A", "-o", "-", "0"},
                                                 {"export", "$A", "-o", "$D"},
                                                 {"compact", "$A", "-o", "$D/NEW.DIR"},
                                                 {"pack", "build", "$A", "$D/p", "0"}}) {
      const TRun run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_NE(run.err.find(inUse), std::string::npos) << run.err;
    }
    EXPECT_EQ(Run({"import", "$A", "0", "-"}, "x").status, 1);
  }
  {
    // A shared handle lets other readers in but keeps a writer out, and the writer gets an error
    // at once instead of waiting for the reader to finish.
    const auto reader = TWarFile::OpenShared(archive);
    EXPECT_EQ(Run({"list", "$A"}).status, 0);
    EXPECT_EQ(Run({"extract", "$A", "-o", "-", "0"}).out, "hello grep\n");
    const TRun run = Run({"import", "$A", "0", "-"}, "x");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvex import: Cannot open file " + archive + ": it is in use\n");
  }
  // Checked after all the refused runs: export, compact and pack build must open the archive
  // before they create their output, or an empty or partial file would be left here.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The names in a folder, and every file's bytes: what a run that writes nothing leaves alone.
std::map<std::string, std::vector<std::uint8_t>> FolderContents(const std::string& path) {
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& item : std::filesystem::recursive_directory_iterator(path)) {
    if (item.is_regular_file())
      contents[item.path().string()] = ReadFileBytes(item.path().string());
    if (item.is_directory()) contents[item.path().string()] = {};
  }
  return contents;
}

TEST_F(Conventions, AFileAlreadyThereIsReplacedOnlyWithForce) {
  const std::string demo = dir.file("WARDEMO.DIR");
  ASSERT_EQ(Run({"demo", demo}).status, 0);
  const std::string bmp = dir.file("title.bmp");
  // The demo archive is the source of a real bitmap, which the decode rows need both as a file and
  // as standard input.
  const std::string bmpBytes = Run({"extract", demo, "-o", "-", "TITLE.BMP"}).out;
  testing::WriteFileBytes(bmp, BytesOf(bmpBytes));
  ::setenv("TARVEX_PACK_PASSWORD", "secret", 1);
  // A command line and the file it would write. The defaults for the two statuses hold for most
  // verbs; decode has its own, 4 when refused and 0 when skipped, so its rows spell them out.
  struct TTarget {
    std::vector<std::string> args;
    std::string target;
    int refused = 1;         // without --force or -n
    int skipped = 3;         // with -n
    std::string input = "";  // standard input
  };
  const TTarget cases[] = {
      {{"extract", "$A", "-o", "$D", "A.TXT"}, "$D/A.TXT"},
      {{"export", demo, "-o", "$D", "TITLE.BMP"}, "$D/TITLE.BMP.png"},
      {{"decode", bmp, "-o", "$D/title.png"}, "$D/title.png", 4, 0},
      {{"decode", "-", "--bmp", "-o", "$D/in.png"}, "$D/in.png", 4, 0, bmpBytes},
      {{"compact", "$A", "-o", "$D/NEW.DIR"}, "$D/NEW.DIR"},
      {{"pack", "build", "$A", "$D/p.QVK", "A.TXT"}, "$D/p.QVK"},
      {{"demo", "$D/OTHER.DIR"}, "$D/OTHER.DIR"},
  };
  const auto old = BytesOf("the user's own file");
  for (const TTarget& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string target = Placed(c.target);
    // Builds a longer command line from a copy of the row's arguments, which leaves the row itself
    // as it was for the next variant.
    const auto with = [&c](std::vector<std::string> more) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    // Each row starts with the user's file in place. The runs up to --force must leave it as it
    // is, so it is written only once.
    testing::WriteFileBytes(target, old);
    TRun run = Run(c.args, c.input);
    EXPECT_EQ(run.status, c.refused) << run.err;
    EXPECT_NE(run.err.find(target + " exists; --force replaces it, -n skips it"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(target), old);

    run = Run(with({"-n"}), c.input);
    EXPECT_EQ(run.status, c.skipped) << run.err;
    EXPECT_NE(run.err.find(target + " exists"), std::string::npos) << run.err;
    // With -n the user has already chosen, so the note says that the file exists but does not
    // suggest --force again.
    EXPECT_EQ(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(target), old);
    // -q keeps the exit status and drops the note.
    run = Run(with({"--no-clobber", "-q"}), c.input);
    EXPECT_EQ(run.status, c.skipped);
    EXPECT_EQ(run.out + run.err, "");

    // The two options contradict each other, which is a usage error whatever the file's state; no
    // verb may let one of them win.
    EXPECT_EQ(Run(with({"--force", "-n"}), c.input).status, 2);
    run = Run(with({"--force"}), c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    // Comparing for a difference is enough, as no verb's output could equal the old text.
    EXPECT_NE(ReadFileBytes(target), old);
    // Without a file there, no option is needed.
    std::filesystem::remove(target);
    EXPECT_EQ(Run(c.args, c.input).status, 0);
    EXPECT_TRUE(std::filesystem::exists(target));
  }
  // pack build's --yes, the answer to "Overwrite?", still replaces.
  testing::WriteFileBytes(folder + "/p.QVK", old);
  // For this verb --yes has the effect of --force, though the other uses of --yes, such as
  // import's, concern the size of an entry.
  EXPECT_EQ(Run({"pack", "build", "$A", "$D/p.QVK", "A.TXT", "--yes"}).status, 0);
  EXPECT_NE(ReadFileBytes(folder + "/p.QVK"), old);
  ::unsetenv("TARVEX_PACK_PASSWORD");
}

TEST_F(Conventions, NoClobberKeepsAFileAndStillNamesTheOthersAsItWould) {
  // The second DUP.DAT goes under a name with its index whether or not the first is written.
  testing::WriteFileBytes(folder + "/DUP.DAT", BytesOf("mine"));
  // The name selects entries 1 and 2, both called DUP.DAT. The first meets the user's file and is
  // skipped, giving status 3; the second is still written.
  const TRun run = Run({"extract", "$A", "-o", "$D", "-n", "DUP.DAT"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err, "DUP.DAT Not Saved: " + folder + "/DUP.DAT exists\n");
  EXPECT_EQ(ReadFileBytes(folder + "/DUP.DAT"), BytesOf("mine"));
  // Two files: the user's DUP.DAT and the second entry under its other name. Had the skip freed
  // the plain name for the second entry, there would be only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_NE(run.out.find("DUP.DAT Saved to "), std::string::npos) << run.out;
}

TEST_F(Conventions, QuietLeavesDataAndErrorsVerboseTellsMore) {
  // The row that imports into A.TXT changes it, so it has to stay behind the row that expects
  // "hello grep".
  const TCase cases[] = {
      {{"list", "-q", "$A"}, 0, "0\t", "", true},
      {{"extract", "$A", "-o", "-", "--quiet", "A.TXT"}, 0, "hello grep\n", ""},
      {{"extract", "$A", "-o", "$D", "-q"}, 0, "", ""},
      {{"extract", "$A", "-o", "$D", "-q", "NOPE.DAT"}, 1, "", "no entry named NOPE.DAT"},
      {{"compact", "$A", "-o", "$D/NEW.DIR", "-q"}, 0, "", ""},
      {{"import", "$A", "A.TXT", "-", "-q"}, 0, "", ""},
      {{"cat", "$A", "--name", "B.TXT", "-q"}, 0, "bee\n", ""},
      {{"cat", "$A", "-q", "NOPE.DAT"}, 1, "", "no entry named NOPE.DAT"},
      {{"info", "-q", "$A"}, 0, "entries: 6\n", "", true},
      {{"info", "$A", "--verbose", "--quiet"}, 2, "", "excludes"},
      {{"list", "-q", "--verbose", "$A"}, 2, "", "excludes"},
      {{"pack", "apply", "$A", "$D/none.QVK", "--quiet", "--verbose"}, 2, "", "excludes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // Every row gets the same five bytes as input; only import reads them, and they fit in the 11
    // bytes of A.TXT, so no question arises.
    const TRun run = Run(c.args, "HELLO");
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.outPart) {
      EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    // Stricter than the big table: where no error is expected, standard error must be empty, which
    // is the point of -q.
    if (c.errPart.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
  }
  // The question answered Yes is news, dropped with -q; what the core says along the way is
  // shown with --verbose.
  TRun run = Run({"import", "$A", "B.TXT", "-", "--yes", "-q"}, "a longer bee\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
  // The import before this one made the entry 13 bytes long, so 18 bytes are again too many and
  // the question is asked once more, this time shown together with its answer.
  run = Run({"import", "$A", "B.TXT", "-", "--yes", "--verbose"}, "a much longer bee\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("ERROR! Input file is bigger than the current entry\n"
                         "Do you want to continue? Yes\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "DONE! Tarvanix Data File Updated! - 18 bytes written.\n");
}

TEST(ConsoleProgress, RedrawsAtMostTenTimesASecondAndEndsOnTheLastPercentage) {
  std::ostringstream shown;
  auto now = std::chrono::steady_clock::time_point();
  // The clock is passed in and refers to the local variable, so the loop moves the time forward
  // itself and the test depends neither on sleeping nor on the machine's speed.
  TConsoleProgress progress(&shown, [&now] { return now; });
  progress.BeginProgress();
  // 3000 entries in one second, the percentage rising with them.
  for (int entry = 1; entry <= 3000; ++entry) {
    // 3000 steps of 333 microseconds are 999 milliseconds. The percentage is rounded down: it
    // turns 1 at entry 30 and reaches 100 only at entry 3000, so it fits the cast to eight bits.
    now += std::chrono::microseconds(333);
    progress.ShowPercent(static_cast<std::uint8_t>(entry * 100 / 3000));
  }
  progress.EndProgress();
  const std::string text = shown.str();
  // Each redraw starts with a carriage return. Ten in the second plus one at the start and one at
  // the end make 12, where drawing each change would give about a hundred.
  EXPECT_LE(std::count(text.begin(), text.end(), '\r'), 12) << text;
  // The step to 100 can fall within the pause after a redraw, so EndProgress has to draw the last
  // value itself before it ends the line.
  EXPECT_TRUE(text.ends_with("\r100%\n")) << text;
}

TEST_F(Conventions, ADryRunTellsWhatItWouldWriteAndWritesNothing) {
  ::setenv("TARVEX_PACK_PASSWORD", "secret", 1);
  const std::string pack = dir.file("p.QVK");
  // The pack, demo archive, picture and OLD.DIR are all made before the snapshot below, so they
  // count as part of the state that must not change.
  ASSERT_EQ(Run({"pack", "build", "$A", pack, "A.TXT"}).status, 0);
  const std::string demo = dir.file("WARDEMO.DIR");
  ASSERT_EQ(Run({"demo", demo}).status, 0);
  const std::string picture = dir.file("title.bmp");
  testing::WriteFileBytes(picture, BytesOf(Run({"extract", demo, "-o", "-", "TITLE.BMP"}).out));
  testing::WriteFileBytes(folder + "/OLD.DIR", BytesOf("kept"));
  struct TDryCase {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string errPart;
  };
  const std::string longer = "a longer bee";
  // The offsets follow from the fixture: B.TXT is at 336 + 11 + 1 + 1 + 3 = 352 and its 4 bytes
  // can take 3 in place. Twelve bytes do not fit, so they would go to the end of the file, at 361.
  // Refusals are expected to be those of a real run, including the missing --yes and the file that
  // exists.
  const TDryCase cases[] = {
      {{"import", "$A", "B.TXT", "-", "--dry-run"},
       "BEE",
       0,
       "Would write entry 4 (B.TXT): 3 bytes in place at offset 352\n",
       ""},
      // As the real run would: a longer entry needs --yes.
      {{"import", "$A", "B.TXT", "-", "--dry-run"}, longer, 1, "", "Do you want to continue? No"},
      {{"import", "$A", "B.TXT", "-", "--dry-run", "--yes"},
       longer,
       0,
       "Would write entry 4 (B.TXT): 12 bytes appended at offset 361\n",
       ""},
      {{"import", "$A", "DUP.DAT", "-", "--dry-run"}, "x", 1, "", "DUP.DAT selects 2 entries"},
      {{"paste", demo, "TITLE.BMP", picture, "--dry-run", "--yes"},
       "",
       0,
       "Would write entry 0 (TITLE.BMP): 65078 bytes in place at offset 624\n",
       ""},
      {{"paste", demo, "TITLE.BMP", picture, "--dry-run"}, "", 1, "", "No (use --yes"},
      {{"pack", "apply", "$A", pack, "--dry-run"},
       "",
       0,
       "Would write entry 0 (A.TXT): 11 bytes in place at offset 336\n",
       ""},
      {{"compact", "$A", "-o", "$D/NEW.DIR", "--dry-run"},
       "",
       0,
       "Would write $D/NEW.DIR: 361 bytes, 0 fewer than the 361 of $A\n",
       ""},
      {{"compact", "$A", "-o", "$D/OLD.DIR", "--dry-run"}, "", 1, "", "OLD.DIR exists; --force"},
      {{"compact", "$A", "-o", "$D", "--dry-run"},
       "",
       1,
       "",
       "Cannot create file $D: it is a folder"},
  };
  // One snapshot serves all rows: each run has to leave the folder equal to it, so the next one
  // starts from the same state. It covers the archive, the folder beside it and anything new in
  // either.
  const auto before = FolderContents(dir.path());
  for (const TDryCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const TRun run = Run(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, Placed(c.out));
    EXPECT_NE(run.err.find(Placed(c.errPart)), std::string::npos) << run.err;
    EXPECT_EQ(FolderContents(dir.path()), before);
  }
  ::unsetenv("TARVEX_PACK_PASSWORD");
}

// Runs the verb in a child process as a user who can read the archive but not write it: nobody
// when the tests run as root (to whom every file is writable), else the owner of a read-only file.
TRun RunAsReader(const std::vector<std::string>& args) {
  int pipes[2];
  if (::pipe(pipes) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipes[0]);
    // The group has to be changed first, because after setuid the process no longer has the right
    // to do so. 99 and 98 mark a child that failed outside the tool. _exit is used throughout
    // since a normal exit would run the test program's exit handlers and flush its copied buffers
    // a second time.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunTarvex(args, in, out, err);
    const std::string text = err.str();
    if (::write(pipes[1], text.data(), text.size()) < 0) ::_exit(98);
    ::_exit(status);
  }
  ::close(pipes[1]);
  TRun run;
  char buffer[4096];
  // read returns 0 only when no write end is left open, which is why the parent closes its own
  // copy first. Reading before waitpid matters too: a child with more text than the pipe holds
  // would block in write and never exit.
  for (ssize_t got; (got = ::read(pipes[0], buffer, sizeof buffer)) > 0;) {
    run.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipes[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // -1 stands for a child ended by a signal, which no exit status can equal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A folder that another user can enter, which a test's own temporary folders are not.
class TOpenFolder {
 public:
  TOpenFolder() {
    // mkdtemp replaces the six X in place, so it needs a buffer it can write to. It creates the
    // folder with mode 0700, which the chmod below widens so that another user can enter and read.
    std::string pattern = "/tmp/tarvex-reader-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  // The destructor deletes the folder, so a copy would remove it while the other object still uses
  // it.
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  ~TOpenFolder() {
    std::error_code ignored;
    // The overload with an error code is taken because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST_F(Conventions, AnArchiveTheUserCannotWriteIsReadUnlessAWriteWasInterrupted) {
  const TOpenFolder shared;
  const std::string archivePath = shared.file("WARCONV.DIR");
  // The fixture's archive sits in a folder the other user cannot enter, so the runs as a reader
  // work on a copy.
  std::filesystem::copy_file(archive, archivePath);
  ASSERT_EQ(::chmod(archivePath.c_str(), 0444), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", archivePath},
                                               {"check", archivePath},
                                               {"extract", archivePath, "-o", "-", "A.TXT"}}) {
    const TRun run = RunAsReader(args);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  }
  // A writing verb has to fail where the reading ones pass, which also shows that the child really
  // lacks the right to write.
  EXPECT_EQ(RunAsReader({"import", archivePath, "0", "-"}).status, 1);

  // A write that died half way: its journal lies beside the archive.
  ASSERT_EQ(::chmod(archivePath.c_str(), 0644), 0);
  const auto original = ReadFileBytes(archivePath);
  {
    // The write is broken in the test process, which has the rights for it. At the end of the
    // block the state is destroyed, and the torn archive and its journal remain as a dead process
    // would leave them.
    TVarConst state(dir.path());
    testing::TFakeFrontEnd frontEnd;
    OpenWarDIR(state, frontEnd, archivePath);
    state.EntryBuffer = BytesOf("zz");
    faults::Arm(10, faults::TFault::FailFromHere);
    EXPECT_THROW(UpdateWARfromStream(state, frontEnd, 0), StreamError);
    faults::Disarm();
  }
  ASSERT_NE(ReadFileBytes(archivePath), original);
  ASSERT_EQ(::chmod(archivePath.c_str(), 0444), 0);
  // This user may read the archive but cannot undo the write. Listing it would show a half-written
  // state, so the verb that succeeded above now fails and names the cause.
  TRun run = RunAsReader({"list", archivePath});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds an interrupted write"), std::string::npos) << run.err;
  // Whoever can write the archive puts it back, reading as well as writing.
  ASSERT_EQ(::chmod(archivePath.c_str(), 0644), 0);
  run = Run({"list", archivePath});
  EXPECT_EQ(run.status, 0);
  // The note gives the file name without its folder, and it comes ahead of anything the verb
  // prints itself.
  EXPECT_EQ(run.err.rfind("WARCONV.DIR restored after an interrupted write\n", 0), 0u) << run.err;
  EXPECT_EQ(ReadFileBytes(archivePath), original);
}

// Every usage error is said in our words: the verb, the reason, the verb's usage lines.
TEST_F(Conventions, UsageErrorsNameTheVerbAndShowItsUsage) {
  // Each of these has to be wrong for every verb, since all are tried with all. That is why one
  // has far more words than any verb takes and also ends in an option without its value. A new
  // verb that accepted one of them would fail here with a status other than 2.
  const std::vector<std::string> wrongs[] = {{"--bogus"},
                                             {},
                                             {"$A", "a", "b", "c", "d", "e", "f", "-o"},
                                             {"$A", "-o", "$D", "--yes=x"},
                                             {"$A", "--index", "x"},
                                             {"$A", "a", "--name"},
                                             {"$A", "--name", "A.TXT", "--index"}};
  // Stock phrases that must not reach the user; each is searched for in the whole of standard
  // error, so a usage text containing one would fail as well.
  const char* const theirWords[] = {"not expected",  "is required",  "A subcommand",
                                    "Expected",      "required but", "Could not convert",
                                    "allowed value", "disallowed"};
  for (const TVerb* verb : AllVerbs()) {
    for (const auto& wrong : wrongs) {
      std::vector<std::string> args{std::string(verb->name)};
      args.insert(args.end(), wrong.begin(), wrong.end());
      std::string shown;
      for (const std::string& arg : args) shown += arg + " ";
      SCOPED_TRACE(shown);
      const TRun run = Run(args);
      EXPECT_EQ(run.status, 2);
      // The first line of the verb's usage with its line break, so the match covers the entire
      // synopsis and not just its beginning.
      const std::string synopsis(verb->usage.substr(0, verb->usage.find('\n') + 1));
      EXPECT_TRUE(run.err.starts_with("tarvex " + std::string(verb->name) + ": ")) << run.err;
      EXPECT_NE(run.err.find("\nUsage:\n  " + synopsis), std::string::npos) << run.err;
      for (const char* words : theirWords)
        EXPECT_EQ(run.err.find(words), std::string::npos) << run.err;
    }
  }
}

// add, delete, rename and move: selectors, "-", refusals, exit statuses, dry runs; each case on a
// fresh copy of the archive, the names list prints afterwards compared.
TEST_F(Conventions, ShapeVerbs) {
  testing::WriteFileBytes(folder + "/NEW.WAV", BytesOf("RIFF"));
  const std::vector<std::uint8_t> original = ReadFileBytes(archive);
  // Names in index order, each followed by a bar, as the loop below collects them from list. Rows
  // that only append can add to this text.
  const std::string unchanged = "A.TXT|DUP.DAT|DUP.DAT|Odd\\xE9.DAT|B.TXT|7|";
  struct TShapeCase {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string errPart;
    std::string names;  // as list prints them afterwards
  };
  // Indexes in a row are those before the change: "DUP.DAT" and "--index 5" delete 1, 2 and 5 in
  // one step. The position given to move is where the entry ends up, so moving 0 to 5 puts it last
  // of six. In the dry run of add, a seventh entry takes the directory from 336 to 384 bytes; the
  // file ended at 361, so the data goes on from 384: 384 + 11 = 395, then 396, 397, 400, 404 and
  // 409. A name of 37 letters is one over the limit of 36.
  const TShapeCase cases[] = {
      {{"add", "$A", "$D/NEW.WAV"}, "", 0, "Added entry 6 (NEW.WAV)\n", "", unchanged + "NEW.WAV|"},
      {{"add", "$A", "-", "--name", "IN\\xE9.STR"},
       "text",
       0,
       "Added entry 6 (IN\\xE9.STR)\n",
       "",
       unchanged + "IN\\xE9.STR|"},
      {{"add", "$A", "-", "$D/NEW.WAV", "--name", "X"},
       "",
       2,
       "",
       "--name names one entry",
       unchanged},
      {{"add", "$A", "-"}, "", 2, "", "needs --name NAME", unchanged},
      {{"add", "$A", "$D/NEW.WAV", "--name", "B.TXT"},
       "",
       1,
       "",
       "import the file into it",
       unchanged},
      {{"add", "$A", "$D/NEW.WAV", "--name", std::string(37, 'X')},
       "",
       1,
       "",
       "36 bytes",
       unchanged},
      {{"add", "$A", "$D/missing"}, "", 1, "", "Cannot open file $D/missing", unchanged},
      {{"add", "$A", "$A"}, "", 1, "", "Cannot open file $A", unchanged},
      {{"add", "$A"}, "", 2, "", "tarvex add: missing FILE", unchanged},
      {{"add", "$A", "$D/NEW.WAV", "--dry-run"},
       "",
       0,
       // All six lie where the longer directory goes (bytes 0 to 383): they move past it first.
       "Would write entry 0 (A.TXT): 11 bytes appended at offset 384\n"
       "Would write entry 1 (DUP.DAT): 1 bytes appended at offset 395\n"
       "Would write entry 2 (DUP.DAT): 1 bytes appended at offset 396\n"
       "Would write entry 3 (Odd\\xE9.DAT): 3 bytes appended at offset 397\n"
       "Would write entry 4 (B.TXT): 4 bytes appended at offset 400\n"
       "Would write entry 5 (7): 5 bytes appended at offset 404\n"
       "Would write entry 6 (NEW.WAV): 4 bytes appended at offset 409\n",
       "",
       unchanged},
      {{"delete", "$A", "DUP.DAT", "--index", "5"},
       "",
       0,
       "Deleted entry 1 (DUP.DAT)\nDeleted entry 2 (DUP.DAT)\nDeleted entry 5 (7)\n",
       "",
       "A.TXT|Odd\\xE9.DAT|B.TXT|"},
      {{"delete", "$A", "*.TXT", "--dry-run"},
       "",
       0,
       "Would delete entry 0 (A.TXT)\nWould delete entry 4 (B.TXT)\n",
       "",
       unchanged},
      {{"delete", "$A", "NOPE"}, "", 1, "", "no entry named NOPE", unchanged},
      {{"delete", "$A", "7"}, "", 2, "", "say --index 7 or --name 7", unchanged},
      {{"delete", "$A"}, "", 2, "", "missing ENTRY", unchanged},
      {{"rename", "$A", "--name", "7", "SEVEN"},
       "",
       0,
       "Renamed entry 5 (7) to SEVEN\n",
       "",
       "A.TXT|DUP.DAT|DUP.DAT|Odd\\xE9.DAT|B.TXT|SEVEN|"},
      {{"rename", "$A", "-i", "b.txt", "C.TXT", "--dry-run"},
       "",
       0,
       "Would rename entry 4 (B.TXT) to C.TXT\n",
       "",
       unchanged},
      {{"rename", "$A", "DUP.DAT", "X"}, "", 1, "", "DUP.DAT selects 2 entries", unchanged},
      {{"rename", "$A", "0", "B.TXT"}, "", 1, "", "already has an entry named B.TXT", unchanged},
      {{"rename", "$A", "0"}, "", 2, "", "missing NEWNAME", unchanged},
      {{"move", "$A", "B.TXT", "0"},
       "",
       0,
       "Moved entry 4 (B.TXT) to 0\n",
       "",
       "B.TXT|A.TXT|DUP.DAT|DUP.DAT|Odd\\xE9.DAT|7|"},
      {{"move", "$A", "--index", "0", "5"},
       "",
       0,
       "Moved entry 0 (A.TXT) to 5\n",
       "",
       "DUP.DAT|DUP.DAT|Odd\\xE9.DAT|B.TXT|7|A.TXT|"},
      {{"move", "$A", "0", "6"}, "", 1, "", "positions 0 to 5, not 6", unchanged},
      {{"move", "$A", "0", "up"}, "", 2, "", "INDEX must be a number", unchanged},
      {{"move", "$A", "0", "2", "--dry-run"},
       "",
       0,
       "Would move entry 0 (A.TXT) to 2\n",
       "",
       unchanged},
  };
  for (const TShapeCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // Puts back the bytes saved at the start, so a row may delete or move entries without regard
    // to the rows behind it.
    testing::WriteFileBytes(archive, original);
    const TRun run = Run(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, Placed(c.out));
    EXPECT_NE(run.err.find(Placed(c.errPart)), std::string::npos) << run.err;
    std::string names;
    std::istringstream listed(Run({"list", "$A"}).out);
    for (std::string line; std::getline(listed, line);) {
      // The name is the last column. A tab within a name is printed escaped, so the last tab in
      // the line is always the separator.
      names += line.substr(line.rfind('\t') + 1) + "|";
    }
    EXPECT_EQ(names, c.names);
    // For a refused command equal names are not enough: the file has to be the same to the byte.
    if (c.names == unchanged && c.status != 0) {
      EXPECT_EQ(ReadFileBytes(archive), original);
    }
    // Run after each row, because a wrong offset or size would not show in the names.
    EXPECT_EQ(Run({"check", "$A"}).status, 0);
  }
}

// A pack of entries a copy lacks: left out as always, added with --add-missing after the copy's
// last entry, the first of each name; the rest is applied as without it.
TEST_F(Conventions, PackApplyAddsMissingEntriesWhenAsked) {
  ::setenv("TARVEX_PACK_PASSWORD", "secret", 1);
  const std::vector<std::uint8_t> original = ReadFileBytes(archive);
  testing::WriteFileBytes(folder + "/NEW.WAV", BytesOf("RIFFnew"));
  // The archive itself is changed to serve as the source of the pack: it gains an entry and gets
  // five bytes in A.TXT. The saved bytes are put back later, and that older state is the copy
  // which lacks NEW.WAV.
  ASSERT_EQ(Run({"add", "$A", "$D/NEW.WAV"}).status, 0);
  ASSERT_EQ(Run({"import", "$A", "A.TXT", "-"}, "HELLO").status, 0);
  ASSERT_EQ(Run({"pack", "build", "$A", "$D/p.QVK", "A.TXT", "NEW.WAV"}).status, 0);
  // Captures by reference and runs list on each call, so it gives the names as they are at that
  // moment.
  const auto names = [&] {
    std::string text;
    std::istringstream listed(Run({"list", "$A"}).out);
    for (std::string line; std::getline(listed, line);)
      text += line.substr(line.rfind('\t') + 1) + "|";
    return text;
  };
  testing::WriteFileBytes(archive, original);
  // The entry that is not there does not make the run fail: the status is 0 and A.TXT is still
  // applied.
  TRun run = Run({"pack", "apply", "$A", "$D/p.QVK"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(names(), "A.TXT|DUP.DAT|DUP.DAT|Odd\\xE9.DAT|B.TXT|7|");
  EXPECT_EQ(Run({"cat", "$A", "A.TXT"}).out, "HELLO");

  testing::WriteFileBytes(archive, original);
  run = Run({"pack", "apply", "$A", "$D/p.QVK", "--add-missing", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the beginning of the line is compared, without the offset. 6 is the index after the last
  // of six entries and 7 the length of "RIFFnew".
  EXPECT_NE(run.out.find("Would write entry 6 (NEW.WAV): 7 bytes appended"), std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileBytes(archive), original);

  // Needs no fresh copy, since the dry run was just shown to have left the archive as it was.
  run = Run({"pack", "apply", "$A", "$D/p.QVK", "--add-missing"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Tarvanix WAR file Updated! - 1 entry added\n");
  EXPECT_EQ(names(), "A.TXT|DUP.DAT|DUP.DAT|Odd\\xE9.DAT|B.TXT|7|NEW.WAV|");
  // cat writes in the order of its arguments, so the added entry comes first here although it is
  // last in the archive. The second half shows that the entry already there was updated in the
  // same run.
  EXPECT_EQ(Run({"cat", "$A", "NEW.WAV", "A.TXT"}).out, "RIFFnewHELLO");
  EXPECT_EQ(Run({"check", "$A"}).status, 0);
  ::unsetenv("TARVEX_PACK_PASSWORD");
}

}  // namespace
}  // namespace tarvex::cli
