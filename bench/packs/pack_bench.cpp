// Building and applying a 100 MB update pack of game-like entries, side by side with Info-ZIP
// (zip -e -9 over the same payload, unzip -P to extract a pack), with peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "archive/open_archive.h"
#include "game_payload.h"
#include "packs/pack_commands.h"
#include "packs/pack_zip_reader.h"
#include "support/file_io.h"

extern char** environ;

namespace tarvex::bench {

namespace {

constexpr std::size_t PayloadTarget = std::size_t{100} << 20;
constexpr double MiB = 1024.0 * 1024.0;

class TQuietFrontEnd : public TFrontEnd {
 public:
  std::string path;
  void SetStatusText(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return true; }
  void ShowErrorDialog(const std::string&, const std::string&) override {}
  void ShowAppMessage(const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen(const std::string&, const std::string&) override {
    return path;
  }
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return path;
  }
  void SetOpenDialogFolder(const std::string&) override {}
  void SetWindowCaption(const std::string&) override {}
  void EntryListReset() override {}
};

class TQuietProgress : public TPackProgress {
 public:
  void BeginProgress() override {}
  void EndProgress() override {}
  void ShowPercent(std::uint8_t) override {}
  void LetEventsThrough() override {}
  bool EscapePressed() override { return false; }
};

std::uint64_t StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size()));
  }
  return 0;
}

// Peak resident memory of this process from now on, above what it holds now.
class TPeakMemory {
 public:
  TPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    baseKiB_ = StatusKiB("VmRSS:");
  }
  double AboveStartMiB() const {
    return static_cast<double>(StatusKiB("VmHWM:") - baseKiB_) * 1024.0 / MiB;
  }

 private:
  std::uint64_t baseKiB_;
};

struct TChildRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

// The child's peak memory comes from GNU time, which forks the tool from its own small process:
// a child spawned from this large one would inherit this one's peak in its own figure.
TChildRun RunChild(std::vector<std::string> tool, const std::string& folder) {
  const std::string peakFile = folder + "/child-peak.txt";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  args.insert(args.end(), tool.begin(), tool.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  TChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
      run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      double peakKiB = 0;
      std::ifstream(peakFile) >> peakKiB;
      run.peakMiB = peakKiB * 1024.0 / MiB;
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The archive, a copy of it to apply packs to, one pack of all its entries and that pack's
// payload as a file for Info-ZIP; made once.
struct TFixture {
  std::string folder;
  std::string source;
  std::string target;
  std::string pack;
  std::uint64_t payloadBytes = 0;
  std::int32_t entryCount = 0;

  TFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    source = folder + "/WARGAME.DIR";
    target = folder + "/WARCOPY.DIR";
    pack = folder + "/ALL.QVK";
    WriteWholeFile(source, BuildWarArchive(GameLikeEntries(PayloadTarget)));
    std::filesystem::copy_file(source, target);
    Build(pack);
    TByteBuffer payload;
    ExtractZipEntry(pack, "DATA", DefaultPackPassword, payload, nullptr);
    payloadBytes = payload.size();
    WriteWholeFile(folder + "/DATA", payload);
  }
  ~TFixture() { std::filesystem::remove_all(folder); }

  void Build(const std::string& path) {
    TVarConst state(folder);
    TQuietFrontEnd frontEnd;
    TQuietProgress progress;
    OpenWarDIR(state, frontEnd, source);
    entryCount = state.EntryCount;
    std::vector<std::int32_t> all;
    for (std::int32_t i = 0; i < state.EntryCount; ++i) all.push_back(i);
    frontEnd.path = path;
    SaveUpdatePack(state, frontEnd, progress, all, DefaultPackPassword, DefaultHomePageUrl);
  }

  void Apply() {
    TVarConst state(folder);
    TQuietFrontEnd frontEnd;
    TQuietProgress progress;
    OpenWarDIR(state, frontEnd, target);
    frontEnd.path = pack;
    LoadUpdatePack(state, frontEnd, progress, DefaultPackPassword);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void SetSideBySide(benchmark::State& state, double ours, double theirs, double peak,
                   const TChildRun& infoZip) {
  state.counters["ours_s"] = ours;
  state.counters["infozip_s"] = theirs;
  state.counters["ratio_vs_infozip"] = ours / theirs;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_payload"] = peak * MiB / static_cast<double>(Fixture().payloadBytes);
  state.counters["infozip_peak_MiB"] = infoZip.peakMiB;
}

void BM_BuildPack(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string ours = fixture.folder + "/OURS.QVK";
  for (auto _ : state) {
    std::filesystem::remove(ours);
    std::filesystem::remove(fixture.folder + "/INFOZIP.ZIP");
    TPeakMemory memory;
    const double seconds = SecondsOf([&] { fixture.Build(ours); });
    const double peak = memory.AboveStartMiB();
    const TChildRun infoZip =
        RunChild({"zip", "-q", "-e", "-P", DefaultPackPassword, "-9", "INFOZIP.ZIP", "DATA"},
                 fixture.folder);
    if (!infoZip.ok)
      state.SkipWithError("zip -e -9 failed, or it or /usr/bin/time is not installed");
    state.SetIterationTime(seconds);
    SetSideBySide(state, seconds, infoZip.seconds, peak, infoZip);
  }
  state.counters["payload_MiB"] = static_cast<double>(fixture.payloadBytes) / MiB;
  state.counters["entries"] = fixture.entryCount;
  state.counters["pack_MiB"] = static_cast<double>(std::filesystem::file_size(ours)) / MiB;
  if (std::filesystem::exists(fixture.folder + "/INFOZIP.ZIP")) {
    state.counters["infozip_MiB"] =
        static_cast<double>(std::filesystem::file_size(fixture.folder + "/INFOZIP.ZIP")) / MiB;
  }
}

void BM_ApplyPack(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string out = fixture.folder + "/unzipped";
  for (auto _ : state) {
    TPeakMemory memory;
    const double seconds = SecondsOf([&] { fixture.Apply(); });
    const double peak = memory.AboveStartMiB();
    TByteBuffer payload;
    const double extract = SecondsOf(
        [&] { ExtractZipEntry(fixture.pack, "DATA", DefaultPackPassword, payload, nullptr); });
    payload = TByteBuffer();
    std::filesystem::remove_all(out);
    const TChildRun infoZip =
        RunChild({"unzip", "-qq", "-o", "-P", DefaultPackPassword, fixture.pack, "DATA", "-d", out},
                 fixture.folder);
    if (!infoZip.ok)
      state.SkipWithError("unzip -P failed, or it or /usr/bin/time is not installed");
    state.SetIterationTime(seconds);
    SetSideBySide(state, seconds, infoZip.seconds, peak, infoZip);
    state.counters["extract_only_s"] = extract;
    state.counters["extract_ratio_vs_unzip"] = extract / infoZip.seconds;
  }
}

BENCHMARK(BM_BuildPack)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ApplyPack)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
