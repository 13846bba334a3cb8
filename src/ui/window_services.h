#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

namespace tarvex {

// What a file dialog is set up with before it is shown: the open dialog OD and the save dialog SD
// keep theirs between showings, as the commands left them.
struct TFileDialogSetup {
  QString filter;  // "Display text|pattern", one pair
  QString initialFolder;
  QString defaultExtension;  // without the dot; empty for none
  QString fileName;          // proposed name; empty for none
};

// The filter in Qt's form. Patterns are offered in lower and upper case, so "*.dir" also shows
// WAR1.DIR on a file system that tells case apart.
QString QtFilterOf(const QString& filter);

// The answer to a Yes/No/Cancel question.
enum class TAnswer { Yes, No, Cancel };

// The window's modal boxes, its file dialogs and the desktop shell: the real ones in the program,
// a recording fake in the tests.
class TWindowServices {
 public:
  virtual ~TWindowServices() = default;

  // A Yes/No box without icon. True for Yes.
  virtual bool Question(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A Yes/No/Cancel box without icon; Escape answers Cancel.
  virtual TAnswer QuestionYesNoCancel(QWidget* parent, const QString& caption,
                                      const QString& text) = 0;
  // A box with an error icon and an OK button.
  virtual void Error(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A box with an OK button and no icon.
  virtual void Message(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<QString> OpenFile(QWidget* parent, const TFileDialogSetup& setup) = 0;
  virtual std::optional<QString> SaveFile(QWidget* parent, const TFileDialogSetup& setup) = 0;
  // The open dialog taking several files; by default the one OpenFile gives.
  virtual std::optional<QStringList> OpenFiles(QWidget* parent, const TFileDialogSetup& setup) {
    const std::optional<QString> file = OpenFile(parent, setup);
    if (!file) return std::nullopt;
    return QStringList{*file};
  }
  // A folder chosen in a folder dialog, or nothing when the user cancels.
  virtual std::optional<QString> ChooseFolder(QWidget* /*parent*/, const QString& /*caption*/,
                                              const QString& /*start*/) {
    return std::nullopt;
  }
  // Asks the desktop shell to open a web or mail address with its default program; anything
  // else is not opened. The result is ignored.
  virtual void OpenAddress(const QString& address) = 0;
  // Shows the dialog modally until it is closed.
  virtual void ShowModal(QDialog& dialog) = 0;
};

class TQtWindowServices : public TWindowServices {
 public:
  bool Question(QWidget* parent, const QString& caption, const QString& text) override;
  TAnswer QuestionYesNoCancel(QWidget* parent, const QString& caption,
                              const QString& text) override;
  void Error(QWidget* parent, const QString& caption, const QString& text) override;
  void Message(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> OpenFile(QWidget* parent, const TFileDialogSetup& setup) override;
  std::optional<QString> SaveFile(QWidget* parent, const TFileDialogSetup& setup) override;
  std::optional<QStringList> OpenFiles(QWidget* parent, const TFileDialogSetup& setup) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption,
                                      const QString& start) override;
  void OpenAddress(const QString& address) override;
  void ShowModal(QDialog& dialog) override;
};

}  // namespace tarvex
