#include "ui/start_up.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSize>
#include <memory>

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
    icon.addFile(QStringLiteral(":/icons/%1x%1/apps/tarvanix-data-ex.png").arg(size),
                 QSize(size, size));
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
  mainWindow.CreateAboutBox();
  mainWindow.show();
  // An archive named on the command line, as a desktop's "Open with" gives it, opens at once.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) mainWindow.OpenArchiveFile(arguments.at(1));
  return application.exec();
}

}  // namespace tarvex
