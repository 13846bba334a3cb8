// Photographs the real window, offscreen, on an archive (the demo archive, as `tarvex demo` writes
// it) for docs/screenshots: a picture shown, a text being edited, and the workbench's find field
// with a zoomed picture. Each shot gets a window of its own, driven by clicks and keys as a user
// drives it. Usage: tarvex-screenshots ARCHIVE FOLDER

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/var_const.h"
#include "support/settings.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/start_up.h"
#include "ui/text_editor.h"
#include "ui/window_services.h"

namespace tarvex {
namespace {

// A shot never needs a box or a dialog; one that comes up anyway is written down and answered
// No, so that the run says what went wrong instead of waiting for a click.
class TNoBoxes : public TWindowServices {
 public:
  QStringList shown;

  bool Question(QWidget*, const QString& caption, const QString& text) override {
    shown.append(caption + ": " + text);
    return false;
  }
  TAnswer QuestionYesNoCancel(QWidget*, const QString& caption, const QString& text) override {
    shown.append(caption + ": " + text);
    return TAnswer::Cancel;
  }
  void Error(QWidget*, const QString& caption, const QString& text) override {
    shown.append(caption + ": " + text);
  }
  void Message(QWidget*, const QString& caption, const QString& text) override {
    shown.append(caption + ": " + text);
  }
  std::optional<QString> OpenFile(QWidget*, const TFileDialogSetup&) override {
    shown.append("an open dialog");
    return std::nullopt;
  }
  std::optional<QString> SaveFile(QWidget*, const TFileDialogSetup&) override {
    shown.append("a save dialog");
    return std::nullopt;
  }
  void OpenAddress(const QString& address) override { shown.append(address); }
  void ShowModal(QDialog&) override { shown.append("a dialog"); }
};

// Wide enough for the toolbar, the list and a picture beside it; AppStream likes 16:10.
constexpr QSize ShotSize(1024, 640);

void ClickEntry(TF_Main& window, const QString& name) {
  const QList<QListWidgetItem*> found = window.LV->findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) throw std::runtime_error("the list shows no " + name.toStdString());
  window.LV->scrollToItem(found.first());
  QTest::mouseClick(window.LV->viewport(), Qt::LeftButton, Qt::NoModifier,
                    window.LV->visualItemRect(found.first()).center());
}

// Each shot checks that the window shows what its caption in the metainfo says.
void Expect(bool shown, const char* what) {
  if (!shown) throw std::runtime_error(std::string("the window shows no ") + what);
}

void ShowPicture(TF_Main& window) {
  ClickEntry(window, "TITLE.BMP");
  Expect(window.ScrollImg->isVisible() && !window.ShownPictureOf(0).isNull(), "picture");
}

void EditText(TF_Main& window) {
  ClickEntry(window, "UNITS.STR");
  window.M->setFocus();
  QTextCursor cursor = window.M->textCursor();
  cursor.movePosition(QTextCursor::End);
  window.M->setTextCursor(cursor);
  QTest::keyClicks(window.M, "Ranger=Scouts ahead of the army");
  Expect(window.M->isVisible() && window.M->document()->isModified(), "edited text");
}

void FindAndZoom(TF_Main& window) {
  window.E_Filter->setFocus();
  QTest::keyClicks(window.E_Filter, "*.PCX");
  ClickEntry(window, "PORTRAIT.PCX");
  window.M_Zoom400->trigger();
  Expect(window.VisibleEntryCount() == 2 && window.Zoom() == 4, "found entries zoomed to 400 %");
}

struct TShot {
  const char* file;
  std::function<void(TF_Main&)> act;
};

const std::vector<TShot>& Shots() {
  static const std::vector<TShot> shots{
      {"picture.png", ShowPicture},
      {"text.png", EditText},
      {"find-and-zoom.png", FindAndZoom},
  };
  return shots;
}

void Photograph(const TShot& shot, const QString& archive, const QString& folder,
                const QString& work) {
  TVarConst state(work.toStdString());
  auto services = std::make_unique<TNoBoxes>();
  TNoBoxes& boxes = *services;
  TF_Main window(state, std::move(services));
  window.CreateAboutBox();
  window.resize(ShotSize);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) throw std::runtime_error("the window is not shown");
  window.OpenArchiveFile(archive);
  shot.act(window);
  QApplication::processEvents();
  if (!boxes.shown.isEmpty()) {
    throw std::runtime_error("the window showed " + boxes.shown.join("; ").toStdString());
  }
  const QImage image = window.grab().toImage();
  if (image.size() != ShotSize) throw std::runtime_error("the window has another size");
  const QString path = QDir(folder).filePath(QString::fromLatin1(shot.file));
  // Quality 0: the strongest compression, as the pictures are kept in the repository.
  if (!image.save(path, "PNG", 0)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("tarvex-screenshots: wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
}

int Run(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No sound output is needed, and none is looked for.
  qputenv("PULSE_SERVER", "unix:/nonexistent/tarvex-no-sound");
  // The settings and the undo cache of this run stay in a folder of its own.
  QTemporaryDir work;
  if (!work.isValid()) throw std::runtime_error("cannot make a temporary folder");
  qputenv(SettingsFolderVariable, QFile::encodeName(work.path()));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(work.filePath("cache")));

  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: tarvex-screenshots ARCHIVE FOLDER\n");
    return 2;
  }
  // Without a font the offscreen platform draws no text at all, and the shots would show none.
  if (QFontDatabase::families().isEmpty()) {
    throw std::runtime_error("no fonts are installed (Debian: fonts-dejavu-core)");
  }
  SetApplicationTitle();
  QApplication::setWindowIcon(ProgramIcon());
  if (!QDir().mkpath(arguments.at(2))) {
    throw std::runtime_error("cannot make the folder " + arguments.at(2).toStdString());
  }
  for (const TShot& shot : Shots()) Photograph(shot, arguments.at(1), arguments.at(2), work.path());
  return 0;
}

}  // namespace
}  // namespace tarvex

int main(int argc, char** argv) {
  try {
    return tarvex::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarvex-screenshots: %s\n", error.what());
    return 1;
  }
}
