// tarvex check and tarvex compact on an archive of 1 GiB and 2,999 entries, each against cp of
// the same file in the same run: every benchmark reports its time as a multiple of cp's (x_cp).
// cp leaves its copy in the page cache; compact syncs its copy before it renames it, so a cp
// whose copy is then synced is measured too. The archive lies in a folder beside the working
// directory (TARVEX_BENCH_DIR chooses another folder); it is written once per run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/war_dir_entry.h"
#include "cli/cli.h"
#include "support/file_io.h"

extern char** environ;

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

void Cp(const std::string& from, const std::string& to, bool synced) {
  std::string tool = "cp";
  std::string a = from;
  std::string b = to;
  char* argv[] = {tool.data(), a.data(), b.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
      ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::abort();
  }
  if (synced) {
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
  }
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The fastest of three plain cp runs, after one that warms the page cache.
double CpSeconds() {
  static const double seconds = [] {
    const TBigArchive& archive = Archive();
    Cp(archive.path(), archive.copy(), false);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      std::filesystem::remove(archive.copy());
      const auto start = std::chrono::steady_clock::now();
      Cp(archive.path(), archive.copy(), false);
      best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    std::filesystem::remove(archive.copy());
    return best;
  }();
  return seconds;
}

template <typename Step>
void Measure(benchmark::State& run, Step&& step) {
  const double cp = CpSeconds();
  double total = 0;
  for (auto _ : run) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    run.SetIterationTime(seconds);
    total += seconds;
    run.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove(Archive().copy(), ignored);
    run.ResumeTiming();
  }
  run.counters["x_cp"] = total / static_cast<double>(run.iterations()) / cp;
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations()) * ArchiveBytes);
}

void BM_Cp(benchmark::State& run) {
  const bool synced = run.range(0) == 1;
  Measure(run, [&] { Cp(Archive().path(), Archive().copy(), synced); });
  run.SetLabel(synced ? "cp, then fsync of the copy" : "cp");
}
BENCHMARK(BM_Cp)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void RunVerb(const std::vector<std::string>& args, int expected) {
  std::istringstream in;
  std::ostringstream out, err;
  if (cli::RunTarvex(args, in, out, err) != expected) {
    std::fputs(err.str().c_str(), stderr);
    std::abort();
  }
}

void BM_Check(benchmark::State& run) {
  // The left-over bytes are notes: check exits 0.
  Measure(run, [] { RunVerb({"check", Archive().path()}, 0); });
}
BENCHMARK(BM_Check)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Compact(benchmark::State& run) {
  Measure(run, [] { RunVerb({"compact", Archive().path(), "-o", Archive().copy()}, 0); });
}
BENCHMARK(BM_Compact)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
