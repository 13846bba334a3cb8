// Import and extract as whole processes of the command-line tool, beside the system's own tools
// moving the same bytes to the same place:
// - an import of a 200 MB file that is appended to the archive (its sync and the journal's
//   included) beside dd appending the file to a copy of the archive with conv=fdatasync;
// - an extract of a 1 GiB archive of 2,999 entries into a fresh folder beside cp -r of a folder
//   holding the same 2,999 files into a fresh folder.
// Before each side the page cache's dirty pages are written back, so neither pays for the
// other's writes. Every side's peak memory is its whole process's peak, taken the same way (GNU
// time). Each repetition runs both sides once, in turn, so the ratios of one repetition come from
// one run. The files lie in the temporary folder, read from the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/archive_builder.h"
#include "child_run.h"
#include "support/file_io.h"

namespace tarvex::bench {

namespace {

constexpr double MiB = 1024.0 * 1024.0;

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

void Report(benchmark::State& state, const char* name, const TChildRun& run) {
  state.counters[std::string(name) + "_s"] = run.seconds;
  state.counters[std::string(name) + "_peak_MiB"] = run.peakMiB;
}

constexpr std::size_t ImportBytes = 200'000'000;

void BM_ImportAppend(benchmark::State& state) {
  const std::string folder = MakeBenchFolder();
  const std::string pristine = folder + "/WARSMALL.DIR";
  const std::string archive = folder + "/WARBENCH.DIR";
  const std::string copy = folder + "/WARDD.DIR";
  const std::string file = folder + "/import.bmp";
  WriteWholeFile(
      pristine, BuildWarArchive({{"ENTRY.BMP", Pattern(4096, 1)}, {"LAST.STR", Pattern(4096, 2)}}));
  WriteWholeFile(file, Pattern(ImportBytes, 3));
  for (auto _ : state) {
    std::filesystem::copy_file(pristine, archive,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(pristine, copy, std::filesystem::copy_options::overwrite_existing);
    // Each side starts with nothing of the other's left to write back.
    ::sync();
    const TChildRun ours = RunChild({TARVEX_CLI, "import", archive, "0", file, "--yes"}, folder);
    ::sync();
    const TChildRun dd = RunChild({"dd", "if=" + file, "of=" + copy, "bs=1M", "oflag=append",
                                   "conv=notrunc,fdatasync", "status=none"},
                                  folder);
    if (!ours.ok || !dd.ok) {
      state.SkipWithError("an import failed, or dd or /usr/bin/time is not installed");
      break;
    }
    state.SetIterationTime(ours.seconds);
    Report(state, "ours", ours);
    Report(state, "dd", dd);
    state.counters["ratio_vs_dd"] = ours.seconds / dd.seconds;
    state.counters["peak_per_file"] = ours.peakMiB * MiB / static_cast<double>(ImportBytes);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ImportAppend)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int ExtractEntries = 2999;
constexpr std::size_t ExtractTotal = std::size_t{1} << 30;

void BM_ExtractAll(benchmark::State& state) {
  const std::string folder = MakeBenchFolder();
  const std::string archive = folder + "/WARBIG.DIR";
  const std::string files = folder + "/files";
  const std::string oursOut = folder + "/ours";
  const std::string cpOut = folder + "/cp";
  {
    std::vector<TNewEntry> entries;
    const std::size_t each = ExtractTotal / ExtractEntries;
    for (int i = 0; i < ExtractEntries; ++i) {
      entries.push_back(
          {"E" + std::to_string(10000 + i) + ".DAT",
           Pattern(each + static_cast<std::size_t>(i % 7), static_cast<std::uint32_t>(i))});
    }
    WriteWholeFile(archive, BuildWarArchive(entries));
  }
  // The same files for cp, written by the tool itself.
  std::filesystem::create_directory(files);
  if (!RunChild({TARVEX_CLI, "extract", archive, "-o", files}, folder).ok) {
    state.SkipWithError("the first extract failed");
    return;
  }
  for (auto _ : state) {
    // Each side's folder goes just before it, and its removal is on the disk before it starts.
    std::filesystem::remove_all(oursOut);
    std::filesystem::create_directory(oursOut);
    ::sync();
    const TChildRun ours = RunChild({TARVEX_CLI, "extract", archive, "-o", oursOut}, folder);
    std::filesystem::remove_all(cpOut);
    ::sync();
    const TChildRun cp = RunChild({"cp", "-r", files, cpOut}, folder);
    if (!ours.ok || !cp.ok) {
      state.SkipWithError("an extract failed, or cp or /usr/bin/time is not installed");
      break;
    }
    state.SetIterationTime(ours.seconds);
    Report(state, "ours", ours);
    Report(state, "cp", cp);
    state.counters["ratio_vs_cp"] = ours.seconds / cp.seconds;
  }
  state.counters["entries"] = ExtractEntries;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExtractAll)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
