// Scrolling the thumbnails of a 3,000-entry archive in the real window, on Qt's offscreen
// platform: each frame is one wheel step of the grid, its viewport painted and the events that
// came meanwhile (thumbnails decoded on the worker thread) handled. Reported: the frame times
// (mean, 99th percentile, longest), for a cold pass (a freshly opened archive, thumbnails decoded
// as they come into sight) and a warm one (every thumbnail cached), and how many decodes the
// passes made: nothing is decoded twice.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDockWidget>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "bench_pictures.h"
#include "ui/main_window.h"
#include "ui/thumbnail_view.h"

namespace tarvex::bench {

namespace {

// Measures how smoothly the thumbnail grid scrolls, frame by frame. One TSetting, made by
// Setting() on first use and kept for both cases, holds the folder, the state and the window.
// ScrollThrough walks the scroll bar from top to bottom and times each step itself; with cold set
// it reopens the archive before each pass. The warm case reopens nothing and takes the thumbnails
// as the passes before it left them, so it needs the cold case to run first.
constexpr int Entries = 3000;
constexpr int Side = 128;

// Reopen asks for a file again and gets the same archive without a user. Questions are answered No
// or Cancel, no save file is given and dialogs are passed over, so nothing waits for input.
class TBenchServices : public TWindowServices {
 public:
  explicit TBenchServices(QString archive) : archive_(std::move(archive)) {}
  bool Question(QWidget*, const QString&, const QString&) override { return false; }
  TAnswer QuestionYesNoCancel(QWidget*, const QString&, const QString&) override {
    return TAnswer::Cancel;
  }
  void Error(QWidget*, const QString&, const QString&) override {}
  void Message(QWidget*, const QString&, const QString&) override {}
  std::optional<QString> OpenFile(QWidget*, const TFileDialogSetup&) override { return archive_; }
  std::optional<QString> SaveFile(QWidget*, const TFileDialogSetup&) override {
    return std::nullopt;
  }
  void OpenAddress(const QString&) override {}
  void ShowModal(QDialog&) override {}

 private:
  QString archive_;
};

class TSetting {
 public:
  TSetting() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("TARVEX_SETTINGS_DIR", folder_.c_str(), 1);
    state_ = std::make_unique<TVarConst>(folder_);
    std::vector<TNewEntry> entries;
    entries.reserve(Entries);
    const TBytes art = GameArt(Side, 256);
    const TBytes bmp = EncodeBmp8(art, Side, false);
    const TBytes pcx = EncodePcx8(art, Side);
    // Every fourth entry is a PCX, from PIC0003.PCX on: 750 of them beside 2,250 BMPs. They share
    // two encodings of one picture, so the work of decoding differs by format and not by entry.
    for (int i = 0; i < Entries; ++i) {
      char name[16];
      const bool isPcx = i % 4 == 3;
      std::snprintf(name, sizeof name, "PIC%04d.%s", i, isPcx ? "PCX" : "BMP");
      entries.push_back({name, isPcx ? pcx : bmp});
    }
    const std::string archive = folder_ + "/WARTHUMB.DIR";
    const TBytes bytes = BuildWarArchive(entries);
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    window_ = std::make_unique<TF_Main>(
        *state_, std::make_unique<TBenchServices>(QString::fromStdString(archive)));
    window_->CreateAboutBox();
    window_->resize(1024, 768);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) std::abort();
    window_->Command([this] { window_->OpenWarDIR(); });
    window_->Command([this] { window_->M_Thumbnails->trigger(); });
    window_->resizeDocks({window_->ThumbsDock}, {500}, Qt::Vertical);
    QApplication::processEvents();
    if (window_->Thumbs->Model().rowCount() != Entries) std::abort();
  }
  ~TSetting() {
    // The window was built on the state, so it goes first, and both go before the folder.
    window_.reset();
    state_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Opens the archive anew: the thumbnails made so far go.
  void Reopen() {
    window_->Command([this] { window_->OpenWarDIR(); });
    QApplication::processEvents();
  }
  TThumbnailView& View() { return *window_->Thumbs; }

 private:
  std::string folder_;
  std::unique_ptr<TVarConst> state_;
  std::unique_ptr<TF_Main> window_;
};

std::unique_ptr<TSetting> made;

// Made on first use and not at static initialization, since the window's widgets need the
// QApplication of main.
TSetting& Setting() {
  if (!made) made = std::make_unique<TSetting>();
  return *made;
}

void ScrollThrough(benchmark::State& state, bool cold) {
  TSetting& setting = Setting();
  TThumbnailView& view = setting.View();
  QScrollBar* bar = view.verticalScrollBar();
  std::vector<double> frames;
  std::uint64_t decodes = 0;
  for (auto _ : state) {
    if (cold) setting.Reopen();
    const std::uint64_t decodesBefore = view.Model().DecodeCount();
    // The pass before ended at the bottom, where the loop below would stop at once. The way back
    // up stays outside the timed frames.
    bar->setValue(0);
    QApplication::processEvents();
    const int step = 3 * bar->singleStep();
    double pass = 0;
    // setValue stops at the maximum, so the last step may be short: with a maximum of 1000 and a
    // step of 60, sixteen steps reach 960 and the seventeenth reaches 1000.
    while (bar->value() < bar->maximum()) {
      const auto start = std::chrono::steady_clock::now();
      bar->setValue(bar->value() + step);
      // repaint paints at once, where update would only queue it, so the painting falls within
      // this frame.
      view.viewport()->repaint();
      QApplication::processEvents();
      const double frame =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      frames.push_back(frame);
      pass += frame;
    }
    decodes += view.Model().DecodeCount() - decodesBefore;
    // Only the sum of the frames is reported; reopening and the jump to the top are left out.
    state.SetIterationTime(pass);
  }
  std::sort(frames.begin(), frames.end());
  double total = 0;
  for (const double frame : frames) total += frame;
  if (frames.empty()) return;
  state.counters["frames"] = double(frames.size());
  state.counters["frame_mean_ms"] = 1000 * total / double(frames.size());
  // The frames are sorted, so with 200 of them this is index 198, the second longest.
  state.counters["frame_p99_ms"] =
      1000 * frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  state.counters["frame_max_ms"] = 1000 * frames.back();
  state.counters["decodes_per_pass"] = double(decodes) / double(state.iterations());
}

}  // namespace

}  // namespace tarvex::bench

int main(int argc, char** argv) {
  using namespace tarvex::bench;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("ScrollThumbnails/3000/cold", ScrollThrough, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("ScrollThumbnails/3000/warm", ScrollThrough, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window must go while the QApplication still lives; left to static destruction it would
  // outlast it.
  made.reset();
  return 0;
}
