// How fast tarvex starts, against bsdtar in the same run: `tarvex --version` against
// `bsdtar --version`, and `tarvex list` of an archive of 3,000 entries against `bsdtar -tf` of a
// tar of 3,000 small files. Each iteration runs both programs, one after the other, with their
// output on /dev/null; x_bsdtar is tarvex's median time over bsdtar's. The files lie in a folder
// of TARVEX_BENCH_DIR, else of the temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/war_dir_entry.h"
#include "child_run.h"
#include "support/file_io.h"

extern char** environ;

namespace tarvex::bench {

namespace {

constexpr int EntryCount = 3000;

// The seconds `args` took to run, found on the PATH unless it names a file; negative when it
// could not be run or failed.
double RunSeconds(const std::vector<std::string>& args) {
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  const bool ran = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                   ::waitpid(pid, &status, 0) == pid;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The archive of EntryCount entries of 16 bytes each, and a tar of as many files of 16 bytes.
class TSmallFiles {
 public:
  TSmallFiles() : folder_(MakeBenchFolder()) {
    std::vector<std::uint8_t> bytes;
    const std::int32_t table = (EntryCount + 1) * static_cast<std::int32_t>(WarRecordSize);
    std::vector<std::uint8_t> data(16, 'x');
    std::filesystem::create_directory(folder_ + "/files");
    for (int i = 0; i < EntryCount; ++i) {
      TWarDirEntry record;
      const std::string name = "ENTRY" + std::to_string(i) + ".DAT";
      record.SetName(name);
      record.Size = 16;
      record.Offset = table + 16 * i;
      const auto recordBytes = record.ToBytes();
      bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
      WriteWholeFile(folder_ + "/files/" + name, data);
    }
    TWarDirEntry end;
    end.Offset = end.Size = static_cast<std::int32_t>(MaxArchiveBytes);
    const auto endBytes = end.ToBytes();
    bytes.insert(bytes.end(), endBytes.begin(), endBytes.end());
    for (int i = 0; i < EntryCount; ++i) bytes.insert(bytes.end(), data.begin(), data.end());
    WriteWholeFile(archive(), bytes);
    ok_ = RunSeconds({"bsdtar", "-cf", tar(), "-C", folder_ + "/files", "."}) >= 0;
  }
  ~TSmallFiles() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  std::string archive() const { return folder_ + "/WARSMALL.DIR"; }
  std::string tar() const { return folder_ + "/small.tar"; }
  bool ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

const TSmallFiles& Files() {
  static const TSmallFiles files;
  return files;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

// tarvex's `ours` against bsdtar's `theirs`, interleaved.
void Compare(benchmark::State& run, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs) {
  if (RunSeconds(theirs) < 0) {
    run.SkipWithError("bsdtar is missing or failed (Debian: libarchive-tools)");
    return;
  }
  if (RunSeconds(ours) < 0) {
    run.SkipWithError("tarvex failed");
    return;
  }
  std::vector<double> tarvex, bsdtar;
  for (auto _ : run) {
    const double mine = RunSeconds(ours);
    const double peer = RunSeconds(theirs);
    if (mine < 0 || peer < 0) {
      run.SkipWithError("a run failed");
      return;
    }
    tarvex.push_back(mine);
    bsdtar.push_back(peer);
    run.SetIterationTime(mine);
  }
  run.counters["tarvex_ms"] = Median(tarvex) * 1e3;
  run.counters["bsdtar_ms"] = Median(bsdtar) * 1e3;
  run.counters["x_bsdtar"] = Median(tarvex) / Median(bsdtar);
}

void BM_Version(benchmark::State& run) {
  Compare(run, {TARVEX_TOOL, "--version"}, {"bsdtar", "--version"});
}
BENCHMARK(BM_Version)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_List3000(benchmark::State& run) {
  if (!Files().ok()) {
    run.SkipWithError("the tar could not be made (bsdtar, Debian: libarchive-tools)");
    return;
  }
  Compare(run, {TARVEX_TOOL, "list", Files().archive()}, {"bsdtar", "-tf", Files().tar()});
}
BENCHMARK(BM_List3000)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
