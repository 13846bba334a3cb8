/*
 * Carries out the window's questions, messages and file choices with Qt's modal dialogs. Each call
 * builds its dialog on the stack, blocks in exec() and turns the result into a plain value, so no
 * dialog outlives its call. The single-file dialogs share RunFileDialog, and cancelling a file or
 * folder dialog gives nullopt. Filters pass through QtFilterOf on their way to Qt.
 */
#include "ui/window_services.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "widgets/active_label.h"

namespace tarvex {

// Turns "Archives|*.dir;*.Dat" into "Archives (*.dir *.DIR *.Dat *.dat *.DAT)": each pattern as
// written, then its lower and upper case, leaving out those already listed. A filter without a bar
// is returned unchanged.
QString QtFilterOf(const QString& filter) {
  const qsizetype bar = filter.indexOf(u'|');
  if (bar < 0) return filter;
  const QString title = filter.left(bar);
  QStringList patterns;
  for (const QString& pattern : filter.mid(bar + 1).split(u';', Qt::SkipEmptyParts)) {
    for (const QString& variant : {pattern, pattern.toLower(), pattern.toUpper()}) {
      if (!patterns.contains(variant)) patterns.append(variant);
    }
  }
  return title + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

namespace {

// Shared by OpenFile and SaveFile. Opening accepts only a file that exists, while saving takes any
// name. The setup is read and never written, so a caller that wants to keep the last folder or
// name must store it from the returned path.
std::optional<QString> RunFileDialog(QWidget* parent, const TFileDialogSetup& setup,
                                     QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // The commands ask their own questions before they replace a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(QtFilterOf(setup.filter));
  // A folder that no longer exists is passed over, which leaves the dialog in its own starting
  // folder.
  if (!setup.initialFolder.isEmpty() && QDir(setup.initialFolder).exists()) {
    dialog.setDirectory(setup.initialFolder);
  }
  if (!setup.defaultExtension.isEmpty()) dialog.setDefaultSuffix(setup.defaultExtension);
  if (!setup.fileName.isEmpty()) dialog.selectFile(setup.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace

bool TQtWindowServices::Question(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Anything but Yes counts as No, closing the box included.
  return box.exec() == QMessageBox::Yes;
}

TAnswer TQtWindowServices::QuestionYesNoCancel(QWidget* parent, const QString& caption,
                                               const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Yes);
  // Makes Escape and the title bar's close button return Cancel, which the default branch below
  // maps to TAnswer::Cancel.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TAnswer::Yes;
    case QMessageBox::No:
      return TAnswer::No;
    default:
      return TAnswer::Cancel;
  }
}

void TQtWindowServices::Error(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TQtWindowServices::Message(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

std::optional<QString> TQtWindowServices::OpenFile(QWidget* parent, const TFileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptOpen);
}

// Uses the filter and the initial folder of the setup; the proposed name and the default extension
// play no part when several existing files are picked.
std::optional<QStringList> TQtWindowServices::OpenFiles(QWidget* parent,
                                                        const TFileDialogSetup& setup) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QtFilterOf(setup.filter));
  if (!setup.initialFolder.isEmpty() && QDir(setup.initialFolder).exists()) {
    dialog.setDirectory(setup.initialFolder);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles();
}

std::optional<QString> TQtWindowServices::SaveFile(QWidget* parent, const TFileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptSave);
}

void TQtWindowServices::OpenAddress(const QString& address) {
  // The test for a web or mail address happens in there; its bool result is dropped.
  OpenWebOrMailAddress(address);
}

void TQtWindowServices::ShowModal(QDialog& dialog) {
  dialog.exec();
}

std::optional<QString> TQtWindowServices::ChooseFolder(QWidget* parent, const QString& caption,
                                                       const QString& start) {
  const QString folder = QFileDialog::getExistingDirectory(parent, caption, start);
  // Qt reports a cancelled folder dialog as an empty string.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

}  // namespace tarvex
