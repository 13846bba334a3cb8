// From a click on a picture entry to the painted picture, in the real window on Qt's offscreen
// platform (the entry read, the working file, the decode, the conversion, the paint), beside a
// window of Qt alone showing the same picture from its file (QImageReader, a QPixmap in a QLabel
// in a scroll area of the same size). Both end at the same line: the scroll area's viewport
// painted into the window's backing store. Between two clicks the window shows another entry. Qt
// reads no PCX, so its side of the 8-bit PCX row shows the same picture as an 8-bit BMP. Pictures
// of 4096 x 4096, the files in the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archive/archive_builder.h"
#include "bench_pictures.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"

namespace tarvex::bench {

namespace {

constexpr int Size = 4096;

// Answers the Open dialog with the bench archive; asks nothing else.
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

struct TPicture {
  const char* entry;  // the entry's name in the archive
  const char* file;   // the file Qt's side reads
};

// The window's picture entries; REST.DAT is what the window shows between two clicks.
constexpr TPicture Pictures[] = {{"BMP24.BMP", "bmp24.bmp"},
                                 {"BMP8.BMP", "bmp8.bmp"},
                                 {"RLE8.BMP", "rle8.bmp"},
                                 {"PCX8.PCX", "bmp8.bmp"}};

class TSetting {
 public:
  TSetting() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("TARVEX_SETTINGS_DIR", folder_.c_str(), 1);
    const TBytes art = GameArt(Size, 256);
    const TBytes bmp24 = EncodeBmp24(art, Size);
    const TBytes bmp8 = EncodeBmp8(art, Size, false);
    const TBytes rle8 = EncodeBmp8(art, Size, true);
    const TBytes pcx8 = EncodePcx8(art, Size);
    Write("bmp24.bmp", bmp24);
    Write("bmp8.bmp", bmp8);
    Write("rle8.bmp", rle8);
    const std::string archive = folder_ + "/WARBENCH.DIR";
    Write("WARBENCH.DIR", BuildWarArchive({{"BMP24.BMP", bmp24},
                                           {"BMP8.BMP", bmp8},
                                           {"RLE8.BMP", rle8},
                                           {"PCX8.PCX", pcx8},
                                           {"REST.DAT", {1, 2, 3}}}));
    window_ = std::make_unique<TF_Main>(
        state_, std::make_unique<TBenchServices>(QString::fromStdString(archive)));
    window_->CreateAboutBox();
    window_->resize(1024, 768);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) std::abort();
    window_->Command([this] { window_->OpenWarDIR(); });

    qtArea_ = std::make_unique<QScrollArea>();
    qtArea_->setFrameShape(QFrame::NoFrame);
    qtLabel_ = new QLabel;
    qtArea_->setWidget(qtLabel_);
    qtArea_->resize(window_->ScrollImg->size());
    qtArea_->show();
    if (!QTest::qWaitForWindowExposed(qtArea_.get())) std::abort();
  }
  ~TSetting() {
    window_.reset();
    qtArea_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  int RowOf(const char* name) const {
    for (int row = 0; row < window_->LV->count(); ++row) {
      if (window_->LV->item(row)->text() == QLatin1String(name)) return row;
    }
    std::abort();
  }
  void Click(int row) {
    QListWidgetItem* item = window_->LV->item(row);
    QTest::mouseClick(window_->LV->viewport(), Qt::LeftButton, Qt::NoModifier,
                      window_->LV->visualItemRect(item).center());
  }
  void PaintOurs() { window_->ScrollImg->viewport()->repaint(); }
  QString Status() const { return window_->SB->PanelText(0); }

  // Qt's side: the file read into a picture, shown in the label, painted.
  bool ShowWithQt(const char* file) {
    QImageReader reader(QString::fromStdString(folder_ + "/" + file));
    const QImage image = reader.read();
    if (image.isNull()) return false;
    qtLabel_->setPixmap(QPixmap::fromImage(image));
    qtLabel_->resize(image.size());
    qtArea_->viewport()->repaint();
    return true;
  }
  void ClearQt() {
    qtLabel_->clear();
    qtLabel_->resize(0, 0);
  }

 private:
  void Write(const char* name, const TBytes& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::string folder_;
  TVarConst state_;
  std::unique_ptr<TF_Main> window_;
  std::unique_ptr<QScrollArea> qtArea_;
  QLabel* qtLabel_ = nullptr;
};

// Made once the application exists, and gone before it goes.
std::unique_ptr<TSetting> made;

TSetting& Setting() {
  if (!made) made = std::make_unique<TSetting>();
  return *made;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration clicks the entry in the window and shows the picture with Qt alone, in turn, so
// the two sides share the machine's state; the time is the window's, Qt's side a counter beside.
void ClickToPicture(benchmark::State& state, const TPicture& picture) {
  TSetting& setting = Setting();
  const int row = setting.RowOf(picture.entry);
  const int rest = setting.RowOf("REST.DAT");
  const QString shown = QString::fromLatin1(picture.entry) + QStringLiteral(" Image (4096,4096)");
  double ours = 0;
  double qt = 0;
  for (auto _ : state) {
    setting.Click(rest);
    setting.ClearQt();
    auto start = std::chrono::steady_clock::now();
    setting.Click(row);
    setting.PaintOurs();
    const double oneClick = Seconds(start);
    start = std::chrono::steady_clock::now();
    const bool qtShown = setting.ShowWithQt(picture.file);
    const double oneQt = Seconds(start);
    if (setting.Status() != shown || !qtShown) {
      state.SkipWithError("a window shows no picture");
      break;
    }
    state.SetIterationTime(oneClick);
    ours += oneClick;
    qt += oneQt;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["window_ms"] = 1000 * ours / runs;
  state.counters["qt_only_ms"] = 1000 * qt / runs;
  state.counters["ratio_vs_qt_only"] = ours / qt;
}

}  // namespace

}  // namespace tarvex::bench

int main(int argc, char** argv) {
  using namespace tarvex::bench;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Qt's own limit would refuse a 4096 x 4096 picture of 24 bits.
  QImageReader::setAllocationLimit(0);
  for (const TPicture& picture : Pictures) {
    const std::string name = picture.entry;
    benchmark::RegisterBenchmark(picture.entry, ClickToPicture, picture)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  made.reset();
  return 0;
}
