#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/var_const.h"
#include "testsupport/temp_dir.h"
#include "ui/main_window.h"
#include "ui/window_services.h"

namespace tarvex::testing {

// Records the window's boxes and dialogs and answers them from queues set by the test.
class TFakeWindowServices : public TWindowServices {
 public:
  QStringList questions;  // "caption: text"
  QStringList errors;     // "caption: text"
  QStringList messages;   // "caption: text"
  std::vector<TFileDialogSetup> opened;
  std::vector<TFileDialogSetup> saved;
  QStringList addresses;
  QStringList modals;  // the titles of the dialogs shown modally
  // Runs while a dialog is "shown modally" (the real one would run its own event loop).
  std::function<void(QDialog&)> whileModal;

  bool answer = true;
  // The answers to the Yes/No/Cancel questions, which are recorded in `questions` too; empty:
  // Cancel.
  std::deque<TAnswer> threeWayAnswers;
  // Runs while a question is asked, before it is answered.
  std::function<void()> whileAsking;
  std::deque<std::optional<QString>> openFiles;  // empty: cancel
  std::deque<std::optional<QString>> saveFiles;  // empty: cancel
  std::deque<std::optional<QString>> folders;    // empty: cancel

  bool Question(QWidget*, const QString& caption, const QString& text) override;
  TAnswer QuestionYesNoCancel(QWidget*, const QString& caption, const QString& text) override;
  void Error(QWidget*, const QString& caption, const QString& text) override;
  void Message(QWidget*, const QString& caption, const QString& text) override;
  std::optional<QString> OpenFile(QWidget*, const TFileDialogSetup& setup) override;
  std::optional<QString> SaveFile(QWidget*, const TFileDialogSetup& setup) override;
  std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override;
  void OpenAddress(const QString& address) override { addresses.append(address); }
  // The files handed to the desktop's programs (none is opened).
  QStringList localFiles;
  bool OpenLocalFile(const QString& path) override {
    localFiles.append(path);
    return true;
  }
  void ShowModal(QDialog& dialog) override;
};

// The bytes of entry `index` as the archive file holds them.
std::vector<std::uint8_t> EntryBytesOf(const std::string& archive, int index);

// The bytes of `picture` saved as a file of `format` ("BMP", "PNG", ...) by Qt's writer.
std::vector<std::uint8_t> FileOf(const QImage& picture, const char* format = "BMP");

// Runs `act` once from the event loop, as soon as `when` holds at a moment the window lets events
// through (a long command's check point, or the zip components' reports).
class TActWhen {
 public:
  TActWhen(std::function<bool()> when, std::function<void()> act);
  bool Acted() const { return acted_; }

 private:
  std::unique_ptr<QTimer> timer_;
  bool acted_ = false;
};

// The real main window on its own working state in a fresh folder, with fake dialogs, and a
// settings store of its own in that folder. The About box is created as the start-up creates it.
class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest();
  ~TWindowTest() override;

  // Replaces the window by one built by `make` (for windows that record their handlers).
  template <typename Window>
  void MakeWindow() {
    ResetWindow(std::make_unique<Window>(state, TakeServices()));
  }

  // Writes an archive of these entries and opens it through the window's Open command.
  std::string OpenArchive(const std::vector<TNewEntry>& entries,
                          const std::string& name = "WAR1.DIR");
  // The demo archive of the command-line tool: every kind of entry.
  std::string OpenDemoArchive();

  // A click on a row, with keyboard modifiers, as the user makes it.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  int RowOf(const std::string& name) const;

  QString Status() const;
  QString SizePanel() const;
  bool WorkFileExists() const;

  TTempDir temp;
  TVarConst state;
  TFakeWindowServices* services = nullptr;
  std::unique_ptr<TF_Main> window;
  std::vector<int> exitCodes;

 private:
  std::unique_ptr<TWindowServices> TakeServices();
  void ResetWindow(std::unique_ptr<TF_Main> made);
};

}  // namespace tarvex::testing
