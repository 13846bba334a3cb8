// Building and applying a 100 MB update pack of game-like entries, as whole processes side by side
// with 7-Zip and Info-ZIP on the same pack (7z x, unzip -P; zip -e -9 over the same payload), and
// beside the floor of any reader: inflate plus ZipCrypto over the pack's DATA held in memory.
// 7-Zip and Info-ZIP write DATA without a sync; 7z_synced adds one fsync of it, where ours syncs
// every entry it writes. Every side's peak memory is its whole process's peak, taken the same way
// (GNU time); like the files the others write, the spool file in which ours holds the payload
// (until it is checked, or while the build deflates it) lives in the page cache, which no side's
// peak counts. Each repetition runs every side once, so the ratios of one repetition come from
// one run. Targets of the build: at most 0.35 x zip -e -9's time on 4 or more cores, a pack at
// most 1 % larger than zip -9's, a peak of at most 0.3 x the payload.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "archive/open_archive.h"
#include "child_run.h"
#include "game_payload.h"
#include "packs/pack_commands.h"
#include "packs/pack_zip_reader.h"
#include "support/file_io.h"

namespace tarvex::bench {

namespace {

constexpr std::size_t PayloadTarget = std::size_t{100} << 20;
constexpr double MiB = 1024.0 * 1024.0;

std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The floor: the pack's DATA stream, read into memory beforehand, decrypted with a table-driven
// key update and inflated into a fresh buffer of its size.
class TFloor {
 public:
  explicit TFloor(const std::string& pack) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(pack, bytes);
    // DATA is the first entry; its sizes and CRC come from the central directory.
    std::size_t end = bytes.size() - 22;
    while (end > 0 && ReadLe32(bytes.data() + end) != 0x06054b50) --end;
    const std::uint8_t* central = bytes.data() + ReadLe32(bytes.data() + end + 16);
    flags_ = ReadLe16(central + 8);
    time_ = ReadLe16(central + 12);
    crc_ = ReadLe32(central + 16);
    const std::uint32_t packed = ReadLe32(central + 20);
    size_ = ReadLe32(central + 24);
    const std::uint8_t* local = bytes.data() + ReadLe32(central + 42);
    const std::uint8_t* data = local + 30 + ReadLe16(local + 26) + ReadLe16(local + 28);
    stream_.assign(data, data + packed);
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table_[n] = c;
    }
  }

  // Seconds to decrypt and inflate DATA; aborts when the result is not DATA.
  double Run() const {
    std::vector<std::uint8_t> work(stream_);  // decrypted in place, not timed
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
    auto update = [&](std::uint8_t plain) {
      k0 = table_[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
      k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
      k2 = table_[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    };
    for (const char c : std::string(DefaultPackPassword)) update(static_cast<std::uint8_t>(c));
    for (std::uint8_t& byte : work) {
      const std::uint32_t t = (k2 | 2) & 0xFFFF;
      byte = static_cast<std::uint8_t>(byte ^ ((t * (t ^ 1)) >> 8));
      update(byte);
    }
    const std::uint8_t check = (flags_ & 8) != 0 ? time_ >> 8 : crc_ >> 24;
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size_]);
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = work.data() + 12;
    zs.avail_in = static_cast<uInt>(work.size() - 12);
    zs.next_out = out.get();
    zs.avail_out = size_;
    const int status = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    const bool ok = work[11] == check && status == Z_STREAM_END && zs.total_out == size_ &&
                    crc32(0, out.get(), size_) == crc_;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) std::abort();
    return seconds;
  }

 private:
  std::vector<std::uint8_t> stream_;
  std::array<std::uint32_t, 256> table_{};
  std::uint16_t flags_ = 0;
  std::uint16_t time_ = 0;
  std::uint32_t crc_ = 0;
  std::uint32_t size_ = 0;
};

// The archive; a copy of it that a pack overwrites in place; one whose entries are half as long,
// so that every entry of the pack grows and is appended with its sync; one pack of all entries
// and that pack's payload as a file for Info-ZIP. Made once.
struct TFixture {
  std::string folder;
  std::string source;
  std::string pristine;
  std::string shorter;
  std::string target;
  std::string pack;
  std::uint64_t payloadBytes = 0;
  std::int32_t entryCount = 0;

  TFixture() {
    folder = MakeBenchFolder();
    source = folder + "/WARGAME.DIR";
    pristine = folder + "/WARSAME.DIR";
    shorter = folder + "/WARSHORT.DIR";
    target = folder + "/WARCOPY.DIR";
    pack = folder + "/ALL.QVK";
    auto entries = GameLikeEntries(PayloadTarget);
    WriteWholeFile(source, BuildWarArchive(entries));
    std::filesystem::copy_file(source, pristine);
    for (auto& entry : entries) entry.bytes.resize(entry.bytes.size() / 2);
    WriteWholeFile(shorter, BuildWarArchive(entries));
    entryCount = static_cast<std::int32_t>(entries.size());
    const TChildRun build = Ours({"pack", "build", source, pack, "--all", "--yes"});
    if (!build.ok) std::abort();
    TByteBuffer payload;
    ExtractZipEntry(pack, "DATA", DefaultPackPassword, payload, nullptr);
    payloadBytes = payload.size();
    WriteWholeFile(folder + "/DATA", payload);
  }
  ~TFixture() { std::filesystem::remove_all(folder); }

  TChildRun Ours(std::vector<std::string> args) const {
    args.insert(args.begin(), TARVEX_CLI);
    return RunChild(args, folder);
  }

  // A fresh copy of `archive` to apply to, made outside the timing.
  void Restore(const std::string& archive) const {
    std::filesystem::copy_file(archive, target, std::filesystem::copy_options::overwrite_existing);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void Report(benchmark::State& state, const char* name, const TChildRun& run) {
  state.counters[std::string(name) + "_s"] = run.seconds;
  state.counters[std::string(name) + "_peak_MiB"] = run.peakMiB;
}

// Our build against zip -e -9 of the same payload, both whole processes, the order alternated
// from one repetition to the next. Finish lines: ours ends with the pack synced and in place
// under its name (the payload spooled, DATA deflated on every core, INFO.TXT and the third entry
// added); zip ends with its encrypted archive of DATA written, not synced. zip -9 of the same
// bytes without a password gives the size that ours is held to.
void BM_BuildPack(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string ours = fixture.folder + "/OURS.QVK";
  const std::string plainZip = fixture.folder + "/PLAIN.ZIP";
  std::filesystem::remove(plainZip);
  if (!RunChild({"zip", "-q", "-9", "PLAIN.ZIP", "DATA"}, fixture.folder).ok) {
    state.SkipWithError("zip or /usr/bin/time is not installed");
    return;
  }
  const auto plainBytes = static_cast<double>(std::filesystem::file_size(plainZip));
  int repetition = 0;
  for (auto _ : state) {
    std::filesystem::remove(ours);
    std::filesystem::remove(fixture.folder + "/INFOZIP.ZIP");
    ::sync();
    auto runOurs = [&] { return fixture.Ours({"pack", "build", fixture.source, ours, "--all"}); };
    auto runZip = [&] {
      return RunChild({"zip", "-q", "-e", "-P", DefaultPackPassword, "-9", "INFOZIP.ZIP", "DATA"},
                      fixture.folder);
    };
    TChildRun build;
    TChildRun infoZip;
    if (repetition++ % 2 == 0) {
      build = runOurs();
      ::sync();
      infoZip = runZip();
    } else {
      infoZip = runZip();
      ::sync();
      build = runOurs();
    }
    if (!build.ok || !infoZip.ok) {
      state.SkipWithError("a build failed, or zip or /usr/bin/time is not installed");
      break;
    }
    state.SetIterationTime(build.seconds);
    Report(state, "ours", build);
    Report(state, "infozip", infoZip);
    state.counters["ratio_vs_infozip"] = build.seconds / infoZip.seconds;
    state.counters["peak_per_payload"] =
        build.peakMiB * MiB / static_cast<double>(fixture.payloadBytes);
    state.counters["size_vs_zip9"] =
        static_cast<double>(std::filesystem::file_size(ours)) / plainBytes;
  }
  state.counters["payload_MiB"] = static_cast<double>(fixture.payloadBytes) / MiB;
  state.counters["entries"] = fixture.entryCount;
  state.counters["cores"] = std::thread::hardware_concurrency();
}

// Arg 0: every entry overwritten in place; arg 1: every entry grows, is appended and synced.
void BM_ApplyPack(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const bool appends = state.range(0) == 1;
  const TFloor floor(fixture.pack);
  const std::string out = fixture.folder + "/extracted";
  const std::string password = std::string("-p") + DefaultPackPassword;
  ::setenv("TARVEX_PACK_PASSWORD", DefaultPackPassword, 1);
  for (auto _ : state) {
    fixture.Restore(appends ? fixture.shorter : fixture.pristine);
    // Each side starts with nothing of the other's left to write back.
    ::sync();
    const TChildRun apply = fixture.Ours({"pack", "apply", fixture.target, fixture.pack, "--yes"});
    std::filesystem::remove_all(out);
    ::sync();
    const TChildRun sevenZip =
        RunChild({"7z", "x", "-y", password, "-o" + out, fixture.pack, "DATA"}, fixture.folder);
    // What 7-Zip's result needs to be on the disk as ours is: one fsync of the file.
    const TChildRun sevenZipSync = RunChild({"sync", out + "/DATA"}, fixture.folder);
    std::filesystem::remove_all(out);
    ::sync();
    const TChildRun infoZip =
        RunChild({"unzip", "-qq", "-o", "-P", DefaultPackPassword, fixture.pack, "DATA", "-d", out},
                 fixture.folder);
    const double floorSeconds = floor.Run();
    if (!apply.ok || !sevenZip.ok || !sevenZipSync.ok || !infoZip.ok) {
      state.SkipWithError("an apply failed, or 7z, unzip or /usr/bin/time is not installed");
      break;
    }
    state.SetIterationTime(apply.seconds);
    Report(state, "ours", apply);
    Report(state, "7z", sevenZip);
    Report(state, "infozip", infoZip);
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio_vs_7z"] = apply.seconds / sevenZip.seconds;
    state.counters["7z_synced_s"] = sevenZip.seconds + sevenZipSync.seconds;
    state.counters["ratio_vs_7z_synced"] =
        apply.seconds / (sevenZip.seconds + sevenZipSync.seconds);
    state.counters["ratio_vs_infozip"] = apply.seconds / infoZip.seconds;
    state.counters["ratio_vs_floor"] = apply.seconds / floorSeconds;
    state.counters["peak_per_payload"] =
        apply.peakMiB * MiB / static_cast<double>(fixture.payloadBytes);
  }
  state.counters["payload_MiB"] = static_cast<double>(fixture.payloadBytes) / MiB;
}

BENCHMARK(BM_BuildPack)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ApplyPack)
    ->ArgName("appends")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tarvex::bench

BENCHMARK_MAIN();
