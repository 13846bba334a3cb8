// View > Sort by in the real window on Qt's offscreen platform, with 3,000 entries in the list and
// the find field hiding all but the PCX pictures among them: each iteration sorts by name and
// then by size, the filter applied again after each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archive/archive_builder.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"

namespace tarvex::bench {

namespace {

// Times the list's two sort orders over one open archive. A TSetting makes the folder, the archive
// and the window, and the window opens the archive through TBenchServices, which stands in for the
// user. SortWithTheFilterOn then triggers the window's own sort actions, so the measured time
// covers their whole path. The setting is made before the timed loop and goes after it, so neither
// counts.
constexpr int Entries = 3000;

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

class TSetting {
 public:
  TSetting() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    // mkdtemp writes the final name over the six X's in place, so the folder is taken from pattern
    // only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("TARVEX_SETTINGS_DIR", folder_.c_str(), 1);
    // One entry in ten a PCX picture; names and sizes in no order.
    std::vector<TNewEntry> entries;
    const char* const extensions[] = {".BMP", ".STR", ".WAV", ".DAT", ".TXT"};
    for (int i = 0; i < Entries; ++i) {
      // 7919 and 3000 share no factor, so each number from 0 to 2999 comes up once: i = 1 gives
      // E1919.STR and i = 10 gives E1190.PCX with 20 bytes.
      const int scrambled = (i * 7919) % Entries;
      char name[32];
      std::snprintf(name, sizeof name, "E%04d%s", scrambled,
                    i % 10 == 0 ? ".PCX" : extensions[i % 5]);
      entries.push_back({name, std::vector<std::uint8_t>(std::size_t(1 + (i * 31) % 97), 1)});
    }
    const std::string archive = folder_ + "/WARSORT.DIR";
    const std::vector<std::uint8_t> bytes = BuildWarArchive(entries);
    // The temporary stream is closed at the end of this statement, so the whole archive is in the
    // file before the window opens it.
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    window_ = std::make_unique<TF_Main>(
        state_, std::make_unique<TBenchServices>(QString::fromStdString(archive)));
    window_->resize(1024, 768);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) std::abort();
    window_->Command([this] { window_->OpenWarDIR(); });
    window_->SetFilterText(QStringLiteral("*.PCX"));
  }
  ~TSetting() {
    // The window is taken down before its folder is deleted; the error code keeps a failed removal
    // from throwing out of a destructor.
    window_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Sort(QAction* order) {
    window_->Command([order] { order->trigger(); });
  }
  TF_Main& Window() { return *window_; }

 private:
  std::string folder_;
  TVarConst state_;
  std::unique_ptr<TF_Main> window_;
};

void SortWithTheFilterOn(benchmark::State& state) {
  TSetting setting;
  // Hidden rows still count, so 3,000 is right here though the filter leaves 300 in sight.
  if (setting.Window().LV->count() != Entries) {
    state.SkipWithError("the archive did not open");
    return;
  }
  for (auto _ : state) {
    setting.Sort(setting.Window().M_SortName);
    setting.Sort(setting.Window().M_SortSize);
  }
  state.counters["rows"] = Entries;
}

}  // namespace

}  // namespace tarvex::bench

// A QT_QPA_PLATFORM that is already set is kept, and it must be settled before QApplication reads
// it.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("SortWithTheFilterOn/3000", tarvex::bench::SortWithTheFilterOn)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
