#include "ui/start_up.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "archive/var_const.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

namespace tarvex {

void SetApplicationTitle() {
  QCoreApplication::setApplicationName(ApplicationTitle);
}

QString DesktopFileName() {
  return QStringLiteral("io.github.ostrel.TarvanixDataEX");
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Read as the PNGs they are: a reader left to guess the format by content would load and ask
    // every image format plugin first.
    QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/tarvanix-data-ex.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  return icon;
}

std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("tarvanix-data-ex"), QStringLiteral("_"),
                        QStringLiteral(":/i18n"))) {
    return nullptr;
  }
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

namespace {

// Qt's own texts (the buttons of the message boxes, the editor's context menu), when the system
// has Qt's translations installed.
std::unique_ptr<QTranslator> InstallQtTranslation(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

// Runs `then` once the watched window's first paint is done (and flushed to the screen).
class TAfterFirstPaint : public QObject {
 public:
  explicit TAfterFirstPaint(std::function<void()> then) : then_(std::move(then)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) {
      // Queued: it runs once this paint and its flush are done.
      QTimer::singleShot(0, this, std::exchange(then_, nullptr));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
};

// With TARVEX_REPORT_FIRST_PAINT set (the start-up benchmark sets it), the window writes
// "first paint at NS" to standard error, the steady clock's nanoseconds once its first paint is
// on the screen and the window system has answered, and quits.
void ReportFirstPaint() {
  QGuiApplication::sync();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "first paint at %lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  QCoreApplication::exit(0);
}

}  // namespace

int RunTarvanixDataEx(int argc, char** argv) {
  TVarConst& state = VarConst();
  QApplication application(argc, argv);
  const std::unique_ptr<QTranslator> qtTranslation = InstallQtTranslation(QLocale::system());
  const std::unique_ptr<QTranslator> translation = InstallTranslation(QLocale::system());
  SetApplicationTitle();
  QApplication::setWindowIcon(ProgramIcon());
  // Lets a Wayland desktop match the window to its desktop entry and icon.
  QGuiApplication::setDesktopFileName(DesktopFileName());
  TF_Main mainWindow(state, std::make_unique<TQtWindowServices>());
  // The About box stays hidden until asked for: it is made once the window is on the screen,
  // which its artwork would otherwise keep waiting.
  TAfterFirstPaint aboutBox([&mainWindow] { mainWindow.CreateAboutBox(); });
  mainWindow.installEventFilter(&aboutBox);
  TAfterFirstPaint report(ReportFirstPaint);
  if (qEnvironmentVariableIsSet("TARVEX_REPORT_FIRST_PAINT"))
    mainWindow.installEventFilter(&report);
  mainWindow.show();
  // An archive named on the command line, as a desktop's "Open with" gives it, opens at once.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) mainWindow.OpenArchiveFile(arguments.at(1));
  return application.exec();
}

}  // namespace tarvex
