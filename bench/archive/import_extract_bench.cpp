// Import and extract as whole processes of the command-line tool, beside the system's own tools
// moving the same bytes to the same place:
// - an import of a 200 MB file that is appended to the archive (its sync and the journal's
//   included) beside dd appending the file to a copy of the archive with conv=fdatasync;
// - an extract of a 1 GiB archive of 2,999 entries, and one of 400 entries of 20 to 300 KB,
//   into a fresh folder beside cp -r of a folder holding the same files and bsdtar -x of a tar
//   of them, each into a fresh folder, the order of the sides alternated.
// Before each side the page cache's dirty pages are written back, so neither pays for the
// other's writes. Every side's peak memory is its whole process's peak, taken the same way (GNU
// time). Each repetition runs every side once, so the ratios of one repetition come from one
// run. The files lie in the temporary folder, read from the page cache.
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
  int repetition = 0;
  for (auto _ : state) {
    std::filesystem::copy_file(pristine, archive,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(pristine, copy, std::filesystem::copy_options::overwrite_existing);
    // Each side starts with nothing of the other's left to write back; the order turns.
    auto runOurs = [&] {
      ::sync();
      return RunChild({TARVEX_CLI, "import", archive, "0", file, "--yes"}, folder);
    };
    auto runDd = [&] {
      ::sync();
      return RunChild({"dd", "if=" + file, "of=" + copy, "bs=1M", "oflag=append",
                       "conv=notrunc,fdatasync", "status=none"},
                      folder);
    };
    TChildRun ours;
    TChildRun dd;
    if (repetition++ % 2 == 0) {
      ours = runOurs();
      dd = runDd();
    } else {
      dd = runDd();
      ours = runOurs();
    }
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
    ->Repetitions(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Entries of an archive to extract, and the same files for the other sides: a folder for cp -r
// and a tar of it for bsdtar -x, both written from the first extract.
struct TExtractFixture {
  std::string folder;
  std::string archive;
  std::string files;
  std::string tar;
  bool ok = false;

  explicit TExtractFixture(const std::vector<TNewEntry>& entries) {
    folder = MakeBenchFolder();
    archive = folder + "/WARBIG.DIR";
    files = folder + "/files";
    tar = folder + "/files.tar";
    WriteWholeFile(archive, BuildWarArchive(entries));
    std::filesystem::create_directory(files);
    ok = RunChild({TARVEX_CLI, "extract", archive, "-o", files}, folder).ok &&
         RunChild({"bsdtar", "-cf", tar, "-C", files, "."}, folder).ok;
  }
  ~TExtractFixture() { std::filesystem::remove_all(folder); }
};

// The three sides do the same work: every file written into a fresh folder, from bytes in the
// page cache, none synced. Finish lines: ours ends when the last entry's file has its name;
// cp -r when its copy of the folder is complete; bsdtar -x when the last file of the tar is
// written. Each side's folder is removed, and the removal on the disk, before it starts; the
// order of the sides turns from one repetition to the next, so none always goes first.
void ExtractSideBySide(benchmark::State& state, const std::vector<TNewEntry>& entries) {
  const TExtractFixture fixture(entries);
  if (!fixture.ok) {
    state.SkipWithError("the first extract failed, or bsdtar or /usr/bin/time is not installed");
    return;
  }
  const std::string oursOut = fixture.folder + "/ours";
  const std::string cpOut = fixture.folder + "/cp";
  const std::string tarOut = fixture.folder + "/bsdtar";
  auto runOurs = [&] {
    std::filesystem::remove_all(oursOut);
    std::filesystem::create_directory(oursOut);
    ::sync();
    return RunChild({TARVEX_CLI, "extract", fixture.archive, "-o", oursOut}, fixture.folder);
  };
  auto runCp = [&] {
    std::filesystem::remove_all(cpOut);
    ::sync();
    return RunChild({"cp", "-r", fixture.files, cpOut}, fixture.folder);
  };
  auto runTar = [&] {
    std::filesystem::remove_all(tarOut);
    std::filesystem::create_directory(tarOut);
    ::sync();
    return RunChild({"bsdtar", "-xf", fixture.tar, "-C", tarOut}, fixture.folder);
  };
  int repetition = 0;
  for (auto _ : state) {
    TChildRun ours;
    TChildRun cp;
    TChildRun tar;
    switch (repetition++ % 3) {
      case 0:
        ours = runOurs();
        cp = runCp();
        tar = runTar();
        break;
      case 1:
        cp = runCp();
        tar = runTar();
        ours = runOurs();
        break;
      default:
        tar = runTar();
        ours = runOurs();
        cp = runCp();
        break;
    }
    if (!ours.ok || !cp.ok || !tar.ok) {
      state.SkipWithError("an extract failed, or cp, bsdtar or /usr/bin/time is not installed");
      break;
    }
    state.SetIterationTime(ours.seconds);
    Report(state, "ours", ours);
    Report(state, "cp", cp);
    Report(state, "bsdtar", tar);
    state.counters["ratio_vs_cp"] = ours.seconds / cp.seconds;
    state.counters["ratio_vs_bsdtar"] = ours.seconds / tar.seconds;
  }
  state.counters["entries"] = static_cast<double>(entries.size());
}

// 2,999 entries of 1 GiB in all.
void BM_ExtractAll(benchmark::State& state) {
  constexpr int Entries = 2999;
  constexpr std::size_t Total = std::size_t{1} << 30;
  std::vector<TNewEntry> entries;
  const std::size_t each = Total / Entries;
  for (int i = 0; i < Entries; ++i) {
    entries.push_back(
        {"E" + std::to_string(10000 + i) + ".DAT",
         Pattern(each + static_cast<std::size_t>(i % 7), static_cast<std::uint32_t>(i))});
  }
  ExtractSideBySide(state, entries);
}
BENCHMARK(BM_ExtractAll)
    ->Iterations(1)
    ->Repetitions(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 400 entries of 20 to 300 KB, where what each file costs beyond its bytes tells: target at most
// 1.3 x cp -r.
void BM_ExtractSmall(benchmark::State& state) {
  std::vector<TNewEntry> entries;
  std::uint32_t x = 12345;
  for (int i = 0; i < 400; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::size_t size = 20'000 + x % 280'001;
    entries.push_back(
        {"S" + std::to_string(1000 + i) + ".DAT", Pattern(size, static_cast<std::uint32_t>(i))});
  }
  ExtractSideBySide(state, entries);
}
BENCHMARK(BM_ExtractSmall)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
