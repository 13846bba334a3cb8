// From a click on a picture entry to the end of the paint that shows the picture, in the real
// window, beside a viewer of Qt alone (a list of the same pictures and a QLabel in a scroll area
// of the same size, which reads the picture's bytes from its file and loads them with
// QImage::loadFromData). Both sides take the same click on a list row, delivered to the list,
// and end at the same line: the scroll area's viewport painted and flushed to the screen, and on
// an X server a round trip that the server has answered after the picture's pixels. Qt reads no
// PCX, so its side of the 8-bit PCX row shows the same picture as an 8-bit BMP. Pictures of 4096 x
// 4096, the files in the page cache.
//
// Two paces, side by side in one run:
// - paced: as a person clicks. Before each timed click both windows show a non-picture entry and
//   the program then sleeps for a second, doing nothing that would keep memory warm; the second
//   side's click comes a second after the first side's.
// - back_to_back: the same clicks with no pause.
// The side that clicks first alternates from one round to the next. The window runs on the X
// server of DISPLAY when there is one (Xvfb in CI), and on Qt's offscreen platform otherwise.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_builder.h"
#include "bench_pictures.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"

namespace tarvex::bench {

namespace {

constexpr int Size = 4096;
constexpr auto Pause = std::chrono::milliseconds(1100);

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
  const char* entry;  // the entry's name in the archive, and the row of Qt's list
  const char* file;   // the file Qt's side reads
};

// The window's picture entries; REST.DAT is what both sides show before a click.
constexpr TPicture Pictures[] = {{"BMP24.BMP", "bmp24.bmp"},
                                 {"BMP8.BMP", "bmp8.bmp"},
                                 {"RLE8.BMP", "rle8.bmp"},
                                 {"PCX8.PCX", "bmp8.bmp"}};
constexpr const char* Rest = "REST.DAT";

// The viewer of Qt alone: a click on a row reads that row's file and shows its picture.
class TQtOnlyViewer : public QWidget {
 public:
  TQtOnlyViewer(const std::string& folder, QSize areaSize) {
    list_ = new QListWidget(this);
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    label_ = new QLabel;
    area_->setWidget(label_);
    list_->setGeometry(0, 0, 200, areaSize.height());
    area_->setGeometry(200, 0, areaSize.width(), areaSize.height());
    resize(200 + areaSize.width(), areaSize.height());
    for (const TPicture& picture : Pictures) {
      list_->addItem(QLatin1String(picture.entry));
      files_.push_back(QString::fromStdString(folder + "/" + picture.file));
    }
    list_->addItem(QLatin1String(Rest));
    files_.push_back(QString());
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { Show(row); });
  }
  QListWidget* List() const { return list_; }
  QWidget* Viewport() const { return area_->viewport(); }
  QSize Shown() const { return label_->pixmap().size(); }

 private:
  void Show(int row) {
    const QString& file = files_[std::size_t(row)];
    if (file.isEmpty()) {
      label_->clear();
      label_->resize(0, 0);
      return;
    }
    QFile in(file);
    QImage image;
    if (!in.open(QIODevice::ReadOnly) || !image.loadFromData(in.readAll())) {
      label_->clear();
      return;
    }
    label_->setPixmap(QPixmap::fromImage(image));
    label_->resize(image.size());
  }

  QListWidget* list_;
  QScrollArea* area_;
  QLabel* label_;
  std::vector<QString> files_;
};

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
                                           {Rest, {1, 2, 3}}}));
    window_ = std::make_unique<TF_Main>(
        state_, std::make_unique<TBenchServices>(QString::fromStdString(archive)));
    window_->CreateAboutBox();
    window_->resize(1024, 768);
    window_->move(0, 0);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) std::abort();
    window_->Command([this] { window_->OpenWarDIR(); });

    qt_ = std::make_unique<TQtOnlyViewer>(folder_, window_->ScrollImg->size());
    qt_->move(1024, 0);
    qt_->show();
    if (!QTest::qWaitForWindowExposed(qt_.get())) std::abort();
  }
  ~TSetting() {
    window_.reset();
    qt_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // One click on the row named `name` of our list or Qt's; with `timed`, the picture painted on
  // the screen after it. Returns the seconds from the click to the end of that paint.
  double ClickOurs(const char* name, bool timed) {
    return Click(window_->LV, name, timed ? window_->ScrollImg->viewport() : nullptr);
  }
  double ClickQt(const char* name, bool timed) {
    return Click(qt_->List(), name, timed ? qt_->Viewport() : nullptr);
  }

  QString Status() const { return window_->SB->PanelText(0); }
  QSize QtShown() const { return qt_->Shown(); }

 private:
  static double Click(QListWidget* list, const char* name, QWidget* painted) {
    const QList<QListWidgetItem*> items = list->findItems(QLatin1String(name), Qt::MatchExactly);
    if (items.size() != 1) std::abort();
    const QPoint at = list->visualItemRect(items.front()).center();
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (painted != nullptr) {
      // The paint that shows the picture, flushed to the window system, and the server's answer.
      painted->repaint();
      QGuiApplication::sync();
    } else {
      QCoreApplication::processEvents();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void Write(const char* name, const TBytes& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::string folder_;
  TVarConst state_;
  std::unique_ptr<TF_Main> window_;
  std::unique_ptr<TQtOnlyViewer> qt_;
};

// Made once the application exists, and gone before it goes.
std::unique_ptr<TSetting> made;

TSetting& Setting() {
  if (!made) made = std::make_unique<TSetting>();
  return *made;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration is one round: both sides show REST.DAT, then each clicks the picture, the side
// that goes first alternating. The iteration's time is the window's; Qt's side is counted beside.
void ClickToPicture(benchmark::State& state, const TPicture& picture, bool paced) {
  TSetting& setting = Setting();
  const QString shown = QString::fromLatin1(picture.entry) + QStringLiteral(" Image (4096,4096)");
  std::vector<double> ours;
  std::vector<double> qt;
  bool oursFirst = true;
  for (auto _ : state) {
    setting.ClickOurs(Rest, false);
    setting.ClickQt(Rest, false);
    double oneOurs = 0;
    double oneQt = 0;
    for (int side = 0; side < 2; ++side) {
      if (paced) std::this_thread::sleep_for(Pause);
      if ((side == 0) == oursFirst) {
        oneOurs = setting.ClickOurs(picture.entry, true);
      } else {
        oneQt = setting.ClickQt(picture.entry, true);
      }
    }
    oursFirst = !oursFirst;
    if (setting.Status() != shown || setting.QtShown() != QSize(Size, Size)) {
      state.SkipWithError("a window shows no picture");
      break;
    }
    state.SetIterationTime(oneOurs);
    ours.push_back(oneOurs);
    qt.push_back(oneQt);
  }
  const double oursMedian = Median(ours);
  const double qtMedian = Median(qt);
  state.counters["window_ms"] = 1000 * oursMedian;
  state.counters["qt_only_ms"] = 1000 * qtMedian;
  state.counters["ratio_vs_qt_only"] = qtMedian > 0 ? oursMedian / qtMedian : 0;
}

}  // namespace

}  // namespace tarvex::bench

int main(int argc, char** argv) {
  using namespace tarvex::bench;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Qt's own limit would refuse a 4096 x 4096 picture of 24 bits.
  QImageReader::setAllocationLimit(0);
  benchmark::AddCustomContext("qt_platform", QGuiApplication::platformName().toStdString());
  benchmark::AddCustomContext("figures", "medians of the rounds; ratio = window / Qt only");
  for (const bool paced : {true, false}) {
    for (const TPicture& picture : Pictures) {
      const std::string name = std::string(paced ? "paced/" : "back_to_back/") + picture.entry;
      benchmark::RegisterBenchmark(name.c_str(), ClickToPicture, picture, paced)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(paced ? 7 : 20);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  made.reset();
  return 0;
}
