// The real program: which shared objects each verb loads, and the verbs that run in a helper
// program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

using testing::TTempDir;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct TTraced {
  int status = -1;
  std::string loaded;  // the dynamic loader's account of the files it mapped
};

// Runs the program with `args` under LD_DEBUG=files: the loader names every object it maps on
// standard error, which is kept; standard output goes to /dev/null, standard input comes from
// `input` when one is given. The pack password is given, so that no settings file of the user's
// is read.
TTraced RunTraced(const std::vector<std::string>& args, const std::string& tool = TARVEX_TOOL,
                  const std::string& input = "") {
  std::string command = "TARVEX_PACK_PASSWORD=secret LD_DEBUG=files " + Quoted(tool);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  if (!input.empty()) command += " <" + Quoted(input);
  command += " 2>&1 >/dev/null";
  TTraced run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.loaded.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Maps(const TTraced& run, const std::string& library) {
  return run.loaded.find("file=" + library) != std::string::npos;
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Maps(RunTraced({"--version"}), "libc.so")) {
      GTEST_SKIP() << "this system's loader does not take LD_DEBUG=files";
    }
  }
  TTempDir dir;
};

TEST_F(StartUp, VerbsButPasteAndPackLoadNoQt) {
  const std::string archive = dir.file("WARSTART.DIR");
  ASSERT_EQ(RunTraced({"demo", archive}).status, 0);
  const std::vector<std::string> runs[] = {
      {"--version"},
      {"--help"},
      {"list", archive},
      {"check", archive},
      {"extract", archive, "-o", "-", "0"},
      {"extract", archive, "-o", dir.path(), "--name", "TITLE.BMP"},
      {"cat", archive, "0", "1"},
      {"info", archive},
      {"info", archive, "--json"},
      {"export", archive, "-o", dir.path(), "0"},
      {"decode", dir.file("TITLE.BMP.png"), "-o", "-"},
      // Help on the verbs that need Qt is answered without it.
      {"paste", "--help"},
      {"help", "pack"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const TTraced run = RunTraced(args);
    EXPECT_NE(run.status, -1);
    EXPECT_TRUE(Maps(run, "libc.so"));
    EXPECT_FALSE(Maps(run, "libQt6")) << run.loaded;
  }
  // decode - reads the picture in tarvex itself.
  const TTraced run =
      RunTraced({"decode", "-", "--bmp", "-o", "-"}, TARVEX_TOOL, dir.file("TITLE.BMP"));
  EXPECT_EQ(run.status, 0) << run.loaded;
  EXPECT_FALSE(Maps(run, "libQt6")) << run.loaded;
}

// tarvex hands paste and pack to their helpers, on the same streams and with their exit status.
TEST_F(StartUp, PasteAndPackRunInTheirHelpers) {
  const std::string archive = dir.file("WARSTART.DIR");
  ASSERT_EQ(RunTraced({"demo", archive}).status, 0);
  const std::string bitmap = dir.file("TITLE.BMP");
  ASSERT_EQ(RunTraced({"extract", archive, "-o", dir.path(), "TITLE.BMP"}).status, 0);
  ASSERT_EQ(RunTraced({"decode", bitmap, "-o", dir.file("title.png")}).status, 0);

  TTraced run = RunTraced({"paste", archive, "TITLE.BMP", dir.file("title.png"), "--yes"});
  EXPECT_EQ(run.status, 0) << run.loaded;
  EXPECT_TRUE(Maps(run, "libQt6Gui"));
  run = RunTraced({"paste", archive, "TITLE.BMP", dir.file("missing.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.loaded.find("tarvex paste: cannot read the picture"), std::string::npos);

  const std::string pack = dir.file("title.pack");
  run = RunTraced({"pack", "build", archive, pack, "TITLE.BMP"});
  EXPECT_EQ(run.status, 0) << run.loaded;
  EXPECT_TRUE(Maps(run, "libQt6Core"));
  EXPECT_FALSE(Maps(run, "libQt6Gui"));
  EXPECT_TRUE(std::filesystem::exists(pack));
  // A usage error is the helper's, in the verb's words.
  run = RunTraced({"pack", "build", archive});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.loaded.find("tarvex pack: missing PACK"), std::string::npos);
}

// Moved away from its helpers, tarvex says which one it missed.
TEST_F(StartUp, AProgramWithoutItsHelpersSaysWhichItMisses) {
  const std::string archive = dir.file("WARSTART.DIR");
  ASSERT_EQ(RunTraced({"demo", archive}).status, 0);
  const std::string moved = dir.file("tarvex");
  std::filesystem::copy_file(TARVEX_TOOL, moved);
  const std::pair<std::vector<std::string>, std::string> runs[] = {
      {{"paste", archive, "0", dir.file("p.png")}, "tarvex-paste"},
      {{"pack", "apply", archive, dir.file("p.pack")}, "tarvex-pack"},
  };
  for (const auto& [args, helper] : runs) {
    const TTraced run = RunTraced(args, moved);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.loaded.find("tarvex " + args[0] + ": cannot run " + dir.path() +
                              "/../libexec/tarvex/" + helper + ": No such file or directory\n"),
              std::string::npos)
        << run.loaded;
  }
  EXPECT_EQ(RunTraced({"list", archive}, moved).status, 0);
}

}  // namespace
}  // namespace tarvex::cli
