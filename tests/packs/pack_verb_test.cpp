/*
 * Drives the pack verb of the command line from argument list to files on disk. The fixture writes
 * a source archive and a target archive with the same two entry names but other contents; the
 * tests build a pack from the source, apply it to the target, and check status, output and the
 * bytes left behind. The password comes from the environment variable if that is set, then from
 * the settings file, then from the default, so both sources are reset around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "archive/archive_builder.h"
#include "cli/cli.h"
#include "pack_testbed.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_zip_reader.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "testsupport/settings_file.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

struct TRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the command in this process, so variables changed with setenv between two calls take effect
// at the next call.
TRun Tarvex(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::RunTarvex(args, out, err);
  return {status, out.str(), err.str()};
}

// dir is declared before the three paths because members are initialised in that order and the
// paths are made from it. No pack exists at the start of a test.
class PackVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TARVEX_PACK_PASSWORD");
    ::setenv(SettingsFolderVariable, dir.path().c_str(), 1);
    // Source sizes are 500 and 4, target sizes 400 and 5, so applying makes A.BMP grow and B.STR
    // shrink, and the size alone shows whether an entry was written.
    WriteArchive(source, {{"A.BMP", SampleBytes(500, 1)}, {"B.STR", BytesOf("text")}});
    WriteTarget();
  }
  void TearDown() override {
    ::unsetenv("TARVEX_PACK_PASSWORD");
    ::unsetenv(SettingsFolderVariable);
  }
  // Kept apart from SetUp so that a test looping over cases can put the target back as it was
  // before each one.
  void WriteTarget() {
    WriteArchive(target, {{"A.BMP", SampleBytes(400, 2)}, {"B.STR", BytesOf("other")}});
  }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(file.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TTempDir dir;
  const std::string source = dir.file("A.DIR");
  const std::string target = dir.file("B.DIR");
  const std::string pack = dir.file("P.QVK");
};

TEST_F(PackVerb, BuildThenApply) {
  const TRun built = Tarvex({"pack", "build", source, pack, "0", "1"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, "Update Pack CREATED! - " + pack + "\n");

  // A.BMP grows, which needs the Yes of --yes: without it the apply is done in part.
  TRun applied = Tarvex({"pack", "apply", target, pack});
  // Status 3 reports an apply done in part: output still says the file was updated, while the
  // error stream carries the declined question and the number of entries left out.
  EXPECT_EQ(applied.status, 3) << applied.err;
  EXPECT_EQ(applied.out, "Tarvanix WAR file Updated!\n");
  EXPECT_NE(applied.err.find("Do you want to continue? No"), std::string::npos);
  EXPECT_NE(applied.err.find("tarvex pack: 1 entry was not applied\n"), std::string::npos)
      << applied.err;
  // The entry that would have grown keeps its old 400 bytes; the second run, with --yes, takes it
  // to 500.
  EXPECT_EQ(RecordInFile(target, 0).Size, 400);
  applied = Tarvex({"pack", "apply", target, pack, "--yes"});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.err.find("not applied"), std::string::npos) << applied.err;
  EXPECT_EQ(RecordInFile(target, 0).Size, 500);
  EXPECT_EQ(RecordInFile(target, 1).Size, 4);
}

TEST_F(PackVerb, ExistingPackNeedsYesAndThePasswordComesFromTheEnvironment) {
  WriteFileBytes(pack, BytesOf("old"));
  // Without --yes an existing pack is refused, and the comparison below shows that its bytes were
  // not touched.
  EXPECT_EQ(Tarvex({"pack", "build", source, pack, "--all"}).status, 1);
  EXPECT_EQ(ReadFileBytes(pack), BytesOf("old"));

  ::setenv("TARVEX_PACK_PASSWORD", "Another one", 1);
  EXPECT_EQ(Tarvex({"pack", "build", source, pack, "--all", "--yes"}).status, 0);
  ::unsetenv("TARVEX_PACK_PASSWORD");
  // The pack was built with another password. With the variable unset again, apply falls back to
  // the default, which does not open it.
  const TRun wrong = Tarvex({"pack", "apply", target, pack});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("Update Pack NOT APPLIED!"), std::string::npos) << wrong.err;

  ::setenv("TARVEX_PACK_PASSWORD", "", 1);
  // A variable set to an empty text is not the same as an unset one: it is refused instead of
  // giving the default.
  const TRun empty = Tarvex({"pack", "apply", target, pack});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("password is empty"), std::string::npos);
}

// Only a PackPassword that is not there gives the default. One that cannot be read stops build
// and apply before they write anything: a pack built with the default would open for anyone.
TEST_F(PackVerb, PasswordFromTheSettingsFile) {
  const std::string unreadable = "tarvex pack: Cannot read the setting PackPassword in " +
                                 SettingsFileIn(dir.path()) +
                                 ": it is not a single text; quote it or set it again\n";
  // One state of the settings file and what must follow from it. Exactly one of password and
  // refusal matters in a row: with a password, build and apply succeed; without one, both must
  // print the refusal and nothing else.
  struct Row {
    const char* what;
    std::optional<std::vector<std::string>> values;  // none: no settings file
    std::optional<std::string> password;             // none: refused with `refusal`
    std::string refusal;
  };
  const Row rows[] = {
      {"no settings file", std::nullopt, DefaultPackPassword, ""},
      {"not set", std::vector<std::string>{"HomePageUrl=https://mods.example.org/"},
       DefaultPackPassword, ""},
      {"quoted comma", std::vector<std::string>{"PackPassword=\"a,b\""}, "a,b", ""},
      {"unquoted comma", std::vector<std::string>{"PackPassword=a,b"}, std::nullopt, unreadable},
      // Set to an empty text: no default either, and the commands' own refusal.
      {"empty", std::vector<std::string>{"PackPassword="}, std::nullopt,
       std::string(EmptyPackPasswordText) + "\n"},
  };
  for (const Row& row : rows) {
    // Removes the settings folder and the pack of the row before and restores the target, so that
    // a row without a settings file really has none and sizes start from 400 again.
    std::filesystem::remove_all(dir.file("Ostrel"));
    std::filesystem::remove(pack);
    WriteTarget();
    if (row.values) WriteSettingsFile(dir.path(), *row.values);
    const TRun built = Tarvex({"pack", "build", source, pack, "--all"});
    if (row.password) {
      EXPECT_EQ(built.status, 0) << row.what << ": " << built.err;
      TByteBuffer data;
      // Opens the pack directly with the expected password. A successful build and apply would not
      // prove which password was used, since both could have taken the same wrong one.
      EXPECT_EQ(ExtractZipEntry(pack, DataEntryName, *row.password, data, nullptr),
                TZipReadResult::Extracted)
          << row.what;
      const TRun applied = Tarvex({"pack", "apply", target, pack, "--yes"});
      EXPECT_EQ(applied.status, 0) << row.what << ": " << applied.err;
      EXPECT_EQ(applied.out, "Tarvanix WAR file Updated!\n") << row.what;
      EXPECT_EQ(RecordInFile(target, 0).Size, 500) << row.what;
      continue;
    }
    EXPECT_EQ(built.status, 1) << row.what;
    EXPECT_EQ(built.out, "") << row.what;
    EXPECT_EQ(built.err, row.refusal) << row.what;
    // The exact folder listing shows that the refused build left neither a pack nor a temporary
    // file.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"A.DIR", "B.DIR", "Ostrel"})) << row.what;

    // The environment stands in for the setting, which is then not read.
    ::setenv("TARVEX_PACK_PASSWORD", "a,b", 1);
    // Apply needs a pack to refuse, and build cannot make one from this setting, so it is built
    // with the variable set. The variable is then removed, so that apply has to read the setting.
    ASSERT_EQ(Tarvex({"pack", "build", source, pack, "--all"}).status, 0) << row.what;
    ::unsetenv("TARVEX_PACK_PASSWORD");
    const std::vector<std::uint8_t> before = ReadFileBytes(target);
    const TRun applied = Tarvex({"pack", "apply", target, pack, "--yes"});
    EXPECT_EQ(applied.status, 1) << row.what;
    EXPECT_EQ(applied.out, "") << row.what;
    // In the unquoted row the pack's password is a,b, the very text in the file, yet apply refuses
    // it for the way it is written and leaves the target byte for byte the same.
    EXPECT_EQ(applied.err, row.refusal) << row.what;
    EXPECT_EQ(ReadFileBytes(target), before) << row.what;
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"A.DIR", "B.DIR", "Ostrel", "P.QVK"}))
        << row.what;
  }
}

TEST_F(PackVerb, UsageErrors) {
  // An entry the archive lacks is no usage error: the command line is sound, the archive differs.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"pack"}, 2},
      {{"pack", "make", source, pack}, 2},
      {{"pack", "build", source, pack}, 2},
      {{"pack", "build", source, pack, "7"}, 1},
      {{"pack", "apply", target}, 2},
      {{"pack", "apply", target, pack, "--all"}, 2},
      {{"pack", "apply", target, pack, "--password=x"}, 2},
      {{"pack", "build", source, pack, "--bogus", "0"}, 2},
  };
  // The archive has entries 0 and 1, so asking for 7 gives 1, while unknown verbs, missing
  // operands and unknown or misplaced options give 2. A password on the command line is among the
  // rejected options.
  for (const auto& [args, status] : cases) {
    EXPECT_EQ(Tarvex(args).status, status) << args.back();
  }
  // One check after the loop covers all the build cases, since they share the same pack path.
  EXPECT_FALSE(std::filesystem::exists(pack));
  EXPECT_EQ(Tarvex({"pack", "--help"}).status, 0);
}

}  // namespace
}  // namespace tarvex
