// Launch to first paint, as whole processes: the program (tarvanix-data-ex) beside a minimal Qt
// window (bench_minimal_window), each started afresh for each round, the order alternating from
// round to round. The time runs from just before the process is started to the moment it reports
// that its first paint is on the screen (TARVEX_REPORT_FIRST_PAINT: the steady clock's time once
// the paint is flushed and the window system has answered). Three cases: the program alone, and
// with an archive named on the command line of 3,000 entries and 2 GiB (sparse: the entries' bytes
// are holes). On the X server of DISPLAY when there is one, else on Qt's offscreen platform;
// settings in a fresh folder of their own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/war_dir_entry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Entries = 3000;

std::string folder;
std::string archive;

// The directory of 3,000 records over 2 GiB, the entries' bytes left as holes.
void MakeArchive() {
  const std::int64_t directoryBytes = std::int64_t(Entries + 1) * tarvex::WarRecordSize;
  const std::int64_t step = (tarvex::MaxArchiveBytes - directoryBytes) / Entries;
  std::vector<std::uint8_t> directory;
  for (int i = 0; i <= Entries; ++i) {
    tarvex::TWarDirEntry record;
    if (i < Entries) {
      const char* kinds[] = {".BMP", ".PCX", ".WAV", ".TXT", ".DAT"};
      record.SetName("ENTRY" + std::to_string(i) + kinds[i % 5]);
      record.Offset = static_cast<std::int32_t>(directoryBytes + i * step);
      record.Size = static_cast<std::int32_t>(step);
    } else {
      record.Offset = static_cast<std::int32_t>(tarvex::MaxArchiveBytes);
      record.Size = static_cast<std::int32_t>(tarvex::MaxArchiveBytes);
    }
    const auto bytes = record.ToBytes();
    directory.insert(directory.end(), bytes.begin(), bytes.end());
  }
  archive = folder + "/WARSTART.DIR";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(directory.data()), std::streamsize(directory.size()));
  std::filesystem::resize_file(archive, std::uintmax_t(directoryBytes + Entries * step));
}

// Seconds from the start of `program` to its first paint; negative when it reported none.
double LaunchToFirstPaint(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TARVEX_REPORT_FIRST_PAINT"), QStringLiteral("1"));
  environment.insert(QStringLiteral("TARVEX_SETTINGS_DIR"), QString::fromStdString(folder));
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  process.setProcessEnvironment(environment);
  const auto start = Clock::now();
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  const QString output = QString::fromLocal8Bit(process.readAllStandardError());
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("first paint at (\\d+)")).match(output);
  if (!match.hasMatch()) return -1;
  const Clock::time_point painted{std::chrono::nanoseconds(match.captured(1).toLongLong())};
  return std::chrono::duration<double>(painted - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void StartToFirstPaint(benchmark::State& state, bool withArchive) {
  const QString ours = QStringLiteral(TARVEX_WINDOW_PROGRAM);
  const QString minimal = QStringLiteral(TARVEX_MINIMAL_WINDOW);
  const QStringList arguments =
      withArchive ? QStringList{QString::fromStdString(archive)} : QStringList{};
  std::vector<double> oursTimes;
  std::vector<double> minimalTimes;
  bool oursFirst = true;
  for (auto _ : state) {
    double one = 0;
    double theirs = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == oursFirst) {
        one = LaunchToFirstPaint(ours, arguments);
      } else {
        theirs = LaunchToFirstPaint(minimal, {});
      }
    }
    oursFirst = !oursFirst;
    if (one < 0 || theirs < 0) {
      state.SkipWithError("a window reported no first paint");
      break;
    }
    state.SetIterationTime(one);
    oursTimes.push_back(one);
    minimalTimes.push_back(theirs);
  }
  const double oursMedian = Median(oursTimes);
  const double minimalMedian = Median(minimalTimes);
  state.counters["window_ms"] = 1000 * oursMedian;
  state.counters["minimal_qt_ms"] = 1000 * minimalMedian;
  state.counters["ratio_vs_minimal"] = minimalMedian > 0 ? oursMedian / minimalMedian : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-start-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  folder = pattern;
  MakeArchive();
  benchmark::AddCustomContext("qt_platform",
                              qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  benchmark::AddCustomContext("figures", "medians of the rounds; ratio = window / minimal Qt");
  benchmark::RegisterBenchmark("start/no_archive", StartToFirstPaint, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(15);
  benchmark::RegisterBenchmark("start/archive_3000_entries_2GiB", StartToFirstPaint, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(15);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
