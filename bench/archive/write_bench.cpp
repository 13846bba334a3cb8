// What the journal costs a write: an in-place import of a 1 MiB entry and a 64 KiB text Update,
// each through the write path (journal, syncs) and as the bare writes of the record and the bytes
// that the path makes without one. The archive lies in a folder beside the working directory, on
// the disk the program would use (TARVEX_BENCH_DIR chooses another folder).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/archive_builder.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "support/file_io.h"

namespace tarvex::bench {

namespace {

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

// A folder with an archive of a few entries, entry 1 of `entryBytes`; removed at the end.
class TBenchArchive {
 public:
  explicit TBenchArchive(std::size_t entryBytes) {
    const char* base = std::getenv("TARVEX_BENCH_DIR");
    std::string pattern = std::string(base ? base : ".") + "/tarvex-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/WARBENCH.DIR";
    WriteWholeFile(path_, BuildWarArchive({{"FIRST.STR", Pattern(4096, 1)},
                                           {"ENTRY.BMP", Pattern(entryBytes, 2)},
                                           {"LAST.STR", Pattern(4096, 3)}}));
    state_ = std::make_unique<TVarConst>(folder_);
    OpenWarDIR(*state_, frontEnd_, path_);
  }
  ~TBenchArchive() {
    state_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  TVarConst& state() { return *state_; }
  TFrontEnd& frontEnd() { return frontEnd_; }

 private:
  std::string folder_;
  std::string path_;
  std::unique_ptr<TVarConst> state_;
  TQuietFrontEnd frontEnd_;
};

// The bare writes: record, then bytes; synced when `durable`.
void WriteWithoutJournal(TVarConst& state, std::uint16_t index, const std::vector<std::uint8_t>& b,
                         bool durable) {
  TWarDirEntry record = state.WarEntries[index];
  record.Size = static_cast<std::int32_t>(b.size());
  state.WarStream->WriteAt(static_cast<std::int64_t>(index) * WarRecordSize, record.ToBytes());
  state.WarStream->WriteAt(record.Offset, b);
  if (durable) state.WarStream->SyncData();
}

// Arg 1: the write path with its journal; 0: the bare writes; 2: the bare writes and one
// fdatasync, what durability alone costs.
const char* Label(std::int64_t mode) {
  return mode == 1 ? "journal" : mode == 2 ? "no journal, fdatasync" : "no journal, no sync";
}

constexpr std::size_t ImportBytes = std::size_t{1} << 20;
constexpr std::size_t TextBytes = std::size_t{64} << 10;

void BM_ImportInPlace(benchmark::State& run) {
  const bool journal = run.range(0) == 1;
  const bool durable = run.range(0) == 2;
  TBenchArchive archive(ImportBytes);
  const std::vector<std::uint8_t> bytes[2] = {Pattern(ImportBytes, 7), Pattern(ImportBytes, 9)};
  int turn = 0;
  for (auto _ : run) {
    const auto& next = bytes[turn++ & 1];
    if (journal) {
      if (!UpdateWARfromStream(archive.state(), archive.frontEnd(), 1, next)) std::abort();
    } else {
      WriteWithoutJournal(archive.state(), 1, next, durable);
    }
  }
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * ImportBytes));
  run.SetLabel(Label(run.range(0)));
}
BENCHMARK(BM_ImportInPlace)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text editor's Update: the text goes through the working file into EntryBuffer, then into
// the archive.
void BM_TextUpdate(benchmark::State& run) {
  const bool journal = run.range(0) == 1;
  const bool durable = run.range(0) == 2;
  TBenchArchive archive(TextBytes);
  const std::vector<std::uint8_t> texts[2] = {Pattern(TextBytes, 5), Pattern(TextBytes, 6)};
  TVarConst& state = archive.state();
  int turn = 0;
  for (auto _ : run) {
    WritePrivateFile(state.WorkFile, texts[turn++ & 1]);
    if (journal) {
      if (!ImportEntry(state, archive.frontEnd(), 1, ImportSource::WorkFile)) std::abort();
    } else {
      ReadPrivateFile(state.WorkFile, state.EntryBuffer);
      RemoveFileIfPresent(state.WorkFile);
      WriteWithoutJournal(state, 1, state.EntryBuffer, durable);
    }
  }
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * TextBytes));
  run.SetLabel(Label(run.range(0)));
}
BENCHMARK(BM_TextUpdate)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
