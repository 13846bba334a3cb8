#include "ui/start_up.h"

#include <QApplication>
#include <memory>

#include "archive/var_const.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

namespace tarvex {

void SetApplicationTitle() {
  QCoreApplication::setApplicationName(ApplicationTitle);
}

int RunTarvanixDataEx(int argc, char** argv) {
  TVarConst& state = VarConst();
  QApplication application(argc, argv);
  SetApplicationTitle();
  TF_Main mainWindow(state, std::make_unique<TQtWindowServices>());
  mainWindow.CreateAboutBox();
  mainWindow.show();
  return application.exec();
}

}  // namespace tarvex
