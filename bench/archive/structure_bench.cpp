// What a change of the directory's shape costs on a small archive and on one of nearly 2 GiB (the
// big entry's bytes a sparse hole): an add of a 4 KiB entry with its delete, a rename, a move.
// Each writes the records it changes, the end record and the bytes it appends, through the
// journal with its syncs, and never the rest of the file: both sizes take the same time. The
// archive lies in a folder beside the working directory (TARVEX_BENCH_DIR chooses another).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/archive_builder.h"
#include "archive/archive_structure.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "support/file_io.h"

namespace tarvex::bench {

namespace {

constexpr std::int64_t BigBytes = (std::int64_t{2} << 30) - (std::int64_t{64} << 20);

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

// An archive of three entries, the middle one of BigBytes when `big`; removed at the end.
class TShapeArchive {
 public:
  explicit TShapeArchive(bool big) {
    const char* base = std::getenv("TARVEX_BENCH_DIR");
    std::string pattern = std::string(base ? base : ".") + "/tarvex-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/WARSHAPE.DIR";
    WriteWholeFile(path_, BuildWarArchive({{"FIRST.STR", Pattern(4096, 1)},
                                           {"BIG.DAT", Pattern(4096, 2)},
                                           {"LAST.STR", Pattern(4096, 3)}}));
    state_ = std::make_unique<TVarConst>(folder_);
    OpenWarDIR(*state_, frontEnd_, path_);
    if (big) {
      // The middle entry grows into a hole at the end of the file.
      TWarFile& file = *state_->WarStream;
      TWarDirEntry record = state_->WarEntries[1];
      record.Offset = static_cast<std::int32_t>(file.Size());
      record.Size = static_cast<std::int32_t>(BigBytes);
      file.Truncate(record.Offset + BigBytes);
      file.WriteAt(static_cast<std::int64_t>(WarRecordSize), record.ToBytes());
      OpenWarDIR(*state_, frontEnd_, path_);
    }
    // The first add moves the entries in the way of a longer directory, once.
    AddAndDelete();
  }
  ~TShapeArchive() {
    state_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  TVarConst& state() { return *state_; }
  TFrontEnd& frontEnd() { return frontEnd_; }

  void AddAndDelete() {
    const std::vector<std::uint8_t> bytes = Pattern(4096, 4);
    if (!AddEntries(*state_, frontEnd_, {{"NEW.DAT", NewEntryRecord("NEW.DAT"), bytes, {}}}) ||
        !DeleteEntries(*state_, frontEnd_, {3})) {
      std::abort();
    }
  }

 private:
  std::string folder_;
  std::string path_;
  std::unique_ptr<TVarConst> state_;
  TQuietFrontEnd frontEnd_;
};

const char* SizeLabel(std::int64_t big) {
  return big ? "archive of 2 GiB" : "archive of 12 KiB";
}

void BM_AddAndDelete(benchmark::State& run) {
  TShapeArchive archive(run.range(0) == 1);
  for (auto _ : run) archive.AddAndDelete();
  run.SetLabel(SizeLabel(run.range(0)));
}
BENCHMARK(BM_AddAndDelete)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rename(benchmark::State& run) {
  TShapeArchive archive(run.range(0) == 1);
  int turn = 0;
  for (auto _ : run) {
    if (!RenameEntry(archive.state(), archive.frontEnd(), 0, turn++ & 1 ? "FIRST.STR" : "F.STR")) {
      std::abort();
    }
  }
  run.SetLabel(SizeLabel(run.range(0)));
}
BENCHMARK(BM_Rename)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Move(benchmark::State& run) {
  TShapeArchive archive(run.range(0) == 1);
  int turn = 0;
  for (auto _ : run) {
    const bool back = turn++ & 1;
    if (!MoveEntry(archive.state(), archive.frontEnd(), back ? 2 : 0, back ? 0 : 2)) std::abort();
  }
  run.SetLabel(SizeLabel(run.range(0)));
}
BENCHMARK(BM_Move)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
