// tarvex check and tarvex compact on an archive of 1 GiB and 2,999 entries, each as the whole
// process of the command-line tool against whole processes of the system's tools in the same
// repetition, the order alternated: every benchmark reports its time as a multiple of each
// peer's (x_NAME). cp leaves its copy in the page cache; compact syncs its copy before it renames
// it, so a cp whose copy is then synced is measured too. The archive lies in a folder beside the
// working directory (TARVEX_BENCH_DIR chooses another folder); it is written once per run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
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

namespace tarvex::bench {

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t wrote = ::pwrite(fd, data, count, static_cast<off_t>(at));
    if (wrote <= 0) return false;
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
    at += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

constexpr int EntryCount = 2999;
constexpr std::int64_t ArchiveBytes = std::int64_t{1} << 30;
// Every tenth entry was replaced by a longer one: its old bytes stay behind it, unused.
constexpr std::int64_t LeftOver = 4096;

// A BMP header of 8 bits per pixel whose pixels fill `size` bytes.
std::vector<std::uint8_t> BitmapHead(std::int64_t size) {
  std::vector<std::uint8_t> head(54 + 1024, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, 54 + 1024);
  put32(14, 40);
  const std::int64_t side = 512;
  put32(18, side);
  put32(22, static_cast<std::uint32_t>((size - 54 - 1024) / side));
  head[26] = 1;
  head[28] = 8;
  return head;
}

// The archive: a table, then the entries one after another, a third of them BMP pictures.
class TBigArchive {
 public:
  TBigArchive() {
    const char* base = std::getenv("TARVEX_BENCH_DIR");
    std::string pattern = std::string(base ? base : ".") + "/tarvex-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/WARBIG.DIR";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    const std::int64_t table = (EntryCount + 1) * static_cast<std::int64_t>(WarRecordSize);
    const std::int64_t each = (ArchiveBytes - table - (EntryCount / 10) * LeftOver) / EntryCount;
    std::vector<std::uint8_t> records;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(each + LeftOver));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    std::int64_t at = table;
    for (int i = 0; i < EntryCount; ++i) {
      TWarDirEntry record;
      const bool picture = i % 3 == 0;
      record.SetName("ENTRY" + std::to_string(i) + (picture ? ".BMP" : ".DAT"));
      record.Size = static_cast<std::int32_t>(each);
      const bool grew = i % 10 == 0;
      record.Offset = static_cast<std::int32_t>(at + (grew ? LeftOver : 0));
      const auto recordBytes = record.ToBytes();
      records.insert(records.end(), recordBytes.begin(), recordBytes.end());
      std::vector<std::uint8_t> head = picture ? BitmapHead(each) : std::vector<std::uint8_t>{};
      std::copy(head.begin(), head.end(), bytes.begin() + (grew ? LeftOver : 0));
      const std::int64_t length = each + (grew ? LeftOver : 0);
      if (!WriteAll(fd, bytes.data(), static_cast<std::size_t>(length),
                    static_cast<std::uint64_t>(at))) {
        std::abort();
      }
      at += length;
    }
    TWarDirEntry end;
    end.Offset = end.Size = static_cast<std::int32_t>(MaxArchiveBytes);
    const auto endBytes = end.ToBytes();
    records.insert(records.end(), endBytes.begin(), endBytes.end());
    if (!WriteAll(fd, records.data(), records.size(), 0) || ::fsync(fd) != 0) std::abort();
    ::close(fd);
  }
  ~TBigArchive() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  const std::string& path() const { return path_; }
  std::string copy() const { return folder_ + "/WARCOPY.DIR"; }

 private:
  std::string folder_;
  std::string path_;
};

const TBigArchive& Archive() {
  static const TBigArchive archive;
  return archive;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Our verb and each peer as whole processes, in one repetition, the order turning from one
// repetition to the next; ours is the time reported, every peer's ratio beside it (x_NAME).
struct TPeer {
  std::string name;
  std::vector<std::string> tool;
  bool synced = false;  // its output, `to`, synced after it as part of its time
};

void SideBySide(benchmark::State& run, const std::vector<std::string>& ours,
                const std::vector<TPeer>& peers) {
  const std::string folder = std::filesystem::path(Archive().path()).parent_path().string();
  auto clean = [] {
    std::error_code ignored;
    std::filesystem::remove(Archive().copy(), ignored);
    ::sync();
  };
  auto runPeer = [&](const TPeer& peer) {
    clean();
    const auto start = std::chrono::steady_clock::now();
    TChildRun result = RunChild(peer.tool, folder);
    if (peer.synced && result.ok) {
      const int fd = ::open(Archive().copy().c_str(), O_RDONLY | O_CLOEXEC);
      result.ok = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
      result.seconds = Seconds(std::chrono::steady_clock::now() - start);
    }
    return result;
  };
  std::vector<std::string> oursArgs = ours;
  oursArgs.insert(oursArgs.begin(), TARVEX_TOOL);
  int repetition = 0;
  for (auto _ : run) {
    std::vector<TChildRun> results(peers.size());
    TChildRun ourRun;
    const bool oursFirst = repetition++ % 2 == 0;
    if (oursFirst) {
      clean();
      ourRun = RunChild(oursArgs, folder);
    }
    for (std::size_t i = 0; i < peers.size(); ++i) results[i] = runPeer(peers[i]);
    if (!oursFirst) {
      clean();
      ourRun = RunChild(oursArgs, folder);
    }
    bool ok = ourRun.ok;
    for (const TChildRun& result : results) ok = ok && result.ok;
    if (!ok) {
      run.SkipWithError("a run failed, or a peer tool or /usr/bin/time is not installed");
      break;
    }
    run.SetIterationTime(ourRun.seconds);
    run.counters["ours_s"] = ourRun.seconds;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      run.counters[peers[i].name + "_s"] = results[i].seconds;
      run.counters["x_" + peers[i].name] = ourRun.seconds / results[i].seconds;
    }
  }
  clean();
}

// check reads the directory table and the archive's size: beside it head reading the same
// table bytes (the floor of any process that reads them) and cp of the whole archive. Finish
// lines: each process has exited; nothing is written but cp's copy, not synced.
void BM_Check(benchmark::State& run) {
  const std::string table = std::to_string((EntryCount + 1) * WarRecordSize);
  SideBySide(run, {"check", Archive().path()},
             {{"head", {"head", "-c", table, Archive().path()}},
              {"cp", {"cp", Archive().path(), Archive().copy()}}});
}
BENCHMARK(BM_Check)->Iterations(1)->Repetitions(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// compact writes a compacted copy and syncs it before its rename: beside it cp of the archive,
// and cp whose copy is then synced. Finish lines: the copy complete (compact: synced and under
// its name; cp_synced: synced).
void BM_Compact(benchmark::State& run) {
  SideBySide(run, {"compact", Archive().path(), "-o", Archive().copy()},
             {{"cp", {"cp", Archive().path(), Archive().copy()}},
              {"cp_synced", {"cp", Archive().path(), Archive().copy()}, true}});
}
BENCHMARK(BM_Compact)
    ->Iterations(1)
    ->Repetitions(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
