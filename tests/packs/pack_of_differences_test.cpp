// The modder's loop on the command line: an archive changed through import, compared with the
// original, its differences packed and applied to another copy of the original.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "pack_testbed.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "testsupport/settings_file.h"

namespace tarvex {
namespace {

using namespace tarvex::testing;

// In these tests status 0 is success, 1 a refusal or, for diff, differences found, 2 a usage
// error, and 3 a pack written with something to tell the user.
struct TRun {
  int status;
  std::string out;
  std::string err;
};

// The command runs inside the test process, so it sees the environment the fixture sets, and its
// output lands in strings.
TRun Tarvex(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::RunTarvex(args, out, err);
  return {status, out.str(), err.str()};
}

// Points the settings folder at the temporary folder and clears the password variable, so the
// settings and environment of whoever runs the tests do not change the results. dir must stay
// declared before the paths, whose initialisers call it.
class PackOfDifferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TARVEX_PACK_PASSWORD");
    ::setenv(SettingsFolderVariable, dir.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv(SettingsFolderVariable); }
  // Overwriting is allowed, since copy_file otherwise fails when the destination exists.
  void Copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }
  TTempDir dir;
  const std::string original = dir.file("ORIGINAL.DIR");
  const std::string changed = dir.file("CHANGED.DIR");
  const std::string other = dir.file("OTHER.DIR");
  const std::string pack = dir.file("CHANGES.QVK");
};

// Runs import, add, diff, pack build and pack apply in sequence, then lets diff judge the result.
// Each step works on files the one before it left, so the statuses in between are asserted and a
// failure stops the test where it began.
TEST_F(PackOfDifferences, ApplyingThePackToACopyOfTheOriginalMakesItEqual) {
  WriteArchive(original, {{"UNITS.STR", BytesOf("Knight")},
                          {"BIG.BMP", SampleBytes(300000, 1)},
                          {"KEEP.PCX", SampleBytes(1000, 2)},
                          {"SHRINK.WAV", SampleBytes(2000, 3)}});
  Copy(original, changed);
  // One entry grows (appended), one keeps its size with other bytes, one shrinks.
  std::vector<std::uint8_t> big = SampleBytes(300000, 1);
  // Flips the last of the 300000 bytes and leaves the size alone, so a comparison by size or by
  // the leading bytes would miss the change.
  big[299999] ^= 0xFF;
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> imports = {
      {"UNITS.STR", BytesOf("Paladin of the realm")},
      {"BIG.BMP", big},
      {"SHRINK.WAV", SampleBytes(10, 4)}};
  // The same scratch file is rewritten for each import. UNITS.STR goes from 6 bytes to 20 and
  // SHRINK.WAV from 2000 to 10.
  for (const auto& [entry, bytes] : imports) {
    const std::string file = dir.file("new-bytes");
    WriteFileBytes(file, bytes);
    const TRun imported = Tarvex({"import", changed, entry, file, "--yes"});
    ASSERT_EQ(imported.status, 0) << entry << ": " << imported.err;
  }

  // And one entry the original does not have.
  WriteFileBytes(dir.file("extra"), BytesOf("extra bytes"));
  const TRun added = Tarvex({"add", changed, dir.file("extra"), "--name", "EXTRA.DAT"});
  ASSERT_EQ(added.status, 0) << added.err;

  const TRun diff = Tarvex({"diff", original, changed});
  // Status 1 here means that differences were found, not that the command failed. KEEP.PCX is
  // absent from the output, and the added entry comes after the changed ones.
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "changed\tUNITS.STR\nchanged\tBIG.BMP\nchanged\tSHRINK.WAV\nadded\tEXTRA.DAT\n");

  const TRun built = Tarvex({"pack", "build", changed, pack, "--changed-from", original});
  ASSERT_EQ(built.status, 0) << built.err;

  Copy(original, other);
  // EXTRA.DAT is not in the fresh copy, so --add-missing is needed for the archives to end up
  // equal.
  const TRun applied = Tarvex({"pack", "apply", other, pack, "--yes", "--add-missing"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const TRun again = Tarvex({"diff", other, changed});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.out, "");
  // The entry that did not change was not in the pack and was not written.
  EXPECT_EQ(RecordInFile(other, 2), RecordInFile(original, 2));
}

TEST_F(PackOfDifferences, NothingToPackRepeatedNamesAndUsage) {
  WriteArchive(original, {{"DUP.DAT", BytesOf("1")}, {"DUP.DAT", BytesOf("2")}});
  // An archive compared with itself leaves nothing to pack: status 1, and no empty pack is left
  // behind.
  const TRun nothing = Tarvex({"pack", "build", original, pack, "--changed-from", original});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("differs from " + original + ": no pack written"), std::string::npos)
      << nothing.err;
  EXPECT_FALSE(std::filesystem::exists(pack));

  // Apply gives every entry of a name the same bytes: the pack is built, and the user told.
  WriteArchive(changed, {{"DUP.DAT", BytesOf("1")}, {"DUP.DAT", BytesOf("two")}});
  const TRun repeated = Tarvex({"pack", "build", changed, pack, "--changed-from", original});
  // Only the second DUP.DAT differs, but a pack finds entries by name. Status 3 marks a pack that
  // was written with a warning.
  EXPECT_EQ(repeated.status, 3) << repeated.err;
  EXPECT_NE(repeated.err.find("DUP.DAT is a name of several entries"), std::string::npos)
      << repeated.err;
  EXPECT_TRUE(std::filesystem::exists(pack));

  // Entry numbers cannot be combined with --changed-from, and --changed-from needs a value. Both
  // are usage errors, while the two cases below are sound command lines refused with status 1
  // because of the files they name.
  const TRun usage[] = {
      Tarvex({"pack", "build", changed, pack, "0", "--changed-from", original}),
      Tarvex({"pack", "build", changed, pack, "--changed-from"}),
  };
  for (const TRun& run : usage) EXPECT_EQ(run.status, 2) << run.err;
  const TRun missing = Tarvex({"pack", "build", changed, pack, "--changed-from", dir.file("NO")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("NOT FOUND"), std::string::npos) << missing.err;
  // Here the pack's path is the comparison archive itself; writing the pack would replace the
  // original.
  const TRun itself = Tarvex({"pack", "build", changed, original, "--changed-from", original});
  EXPECT_EQ(itself.status, 1);
  EXPECT_NE(itself.err.find("is the archive --changed-from names"), std::string::npos)
      << itself.err;
}

}  // namespace
}  // namespace tarvex
