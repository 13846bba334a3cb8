/*
 * Lets tests drive the real main window without a user: the fake services log what the window asks
 * and answer from queues. The fixture points the settings at its temporary folder, then builds and
 * shows a window that owns the fake. A test fills queues and hooks before the command that uses
 * them, since an empty queue means cancel.
 */
#include "window_fixture.h"

#include <QBuffer>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "demo/demo_archive.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/start_up.h"
#include "ui/status_bar.h"

namespace tarvex::testing {

namespace {

// The window's tests run under the program's own application name, as the window does.
class TApplicationTitle : public ::testing::Environment {
 public:
  void SetUp() override { SetApplicationTitle(); }
};

// Initialised with the file's globals, so that the environment is registered before the tests run;
// GoogleTest takes ownership of it.
[[maybe_unused]] const auto* const applicationTitle =
    ::testing::AddGlobalTestEnvironment(new TApplicationTitle);

// Each call uses up one answer, and a queued nullopt cancels just as an empty queue does:
// {"A.DIR", nullopt} gives A.DIR, then a cancel, then cancels from the empty queue.
std::optional<QString> TakeAnswer(std::deque<std::optional<QString>>& answers) {
  if (answers.empty()) return std::nullopt;
  const bool chosen = answers.front().has_value();
  const QString path = chosen ? *answers.front() : QString();
  answers.pop_front();
  if (!chosen) return std::nullopt;
  return path;
}

}  // namespace

bool TFakeWindowServices::Question(QWidget*, const QString& caption, const QString& text) {
  questions.append(caption + QStringLiteral(": ") + text);
  // The hook finds the question already recorded and may still change the answer, which is read
  // after it returns.
  if (whileAsking) whileAsking();
  return answer;
}

TAnswer TFakeWindowServices::QuestionYesNoCancel(QWidget*, const QString& caption,
                                                 const QString& text) {
  questions.append(caption + QStringLiteral(": ") + text);
  if (whileAsking) whileAsking();
  // Looked at after the hook, which may therefore queue the answer itself.
  if (threeWayAnswers.empty()) return TAnswer::Cancel;
  const TAnswer given = threeWayAnswers.front();
  threeWayAnswers.pop_front();
  return given;
}

void TFakeWindowServices::Error(QWidget*, const QString& caption, const QString& text) {
  errors.append(caption + QStringLiteral(": ") + text);
}

void TFakeWindowServices::Message(QWidget*, const QString& caption, const QString& text) {
  messages.append(caption + QStringLiteral(": ") + text);
}

std::optional<QString> TFakeWindowServices::OpenFile(QWidget*, const TFileDialogSetup& setup) {
  opened.push_back(setup);
  return TakeAnswer(openFiles);
}

std::optional<QString> TFakeWindowServices::SaveFile(QWidget*, const TFileDialogSetup& setup) {
  saved.push_back(setup);
  return TakeAnswer(saveFiles);
}

std::optional<QString> TFakeWindowServices::ChooseFolder(QWidget*, const QString&, const QString&) {
  return TakeAnswer(folders);
}

void TFakeWindowServices::ShowModal(QDialog& dialog) {
  modals.append(dialog.windowTitle());
  if (whileModal) whileModal(dialog);
}

std::vector<std::uint8_t> EntryBytesOf(const std::string& archive, int index) {
  const auto file = ReadFileBytes(archive);
  const TWarDirEntry record = RecordInFile(archive, index);
  // With Offset 12 and Size 5 this copies bytes 12 to 16; the record must lie wholly inside the
  // file.
  return {file.begin() + record.Offset, file.begin() + record.Offset + record.Size};
}

std::vector<std::uint8_t> FileOf(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return {bytes.begin(), bytes.end()};
}

TActWhen::TActWhen(std::function<bool()> when, std::function<void()> act)
    : timer_(std::make_unique<QTimer>()) {
  timer_->setInterval(0);
  QObject::connect(timer_.get(), &QTimer::timeout, [this, when, act] {
    if (acted_ || !when()) return;
    // Set, and the timer stopped, before act runs: act may let events through itself and would
    // otherwise be entered again.
    acted_ = true;
    timer_->stop();
    act();
  });
  timer_->start();
}

TWindowTest::TWindowTest() : state(temp.path()) {
  ::setenv(SettingsFolderVariable, temp.path().c_str(), 1);
  // The variable is set first, so that settings the window touches while it is built already lie
  // in the test's folder.
  ResetWindow(std::make_unique<TF_Main>(state, TakeServices()));
}

TWindowTest::~TWindowTest() {
  // Destroyed here rather than with the members, which go after this body, when the variable is
  // already unset.
  window.reset();
  ::unsetenv(SettingsFolderVariable);
}

std::unique_ptr<TWindowServices> TWindowTest::TakeServices() {
  auto made = std::make_unique<TFakeWindowServices>();
  // The window will own the fake; this pointer is usable only as long as that window lives.
  services = made.get();
  return made;
}

void TWindowTest::ResetWindow(std::unique_ptr<TF_Main> made) {
  window = std::move(made);
  window->CreateAboutBox();
  window->EndProcess = [this](int code) { exitCodes.push_back(code); };
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

std::string TWindowTest::OpenArchive(const std::vector<TNewEntry>& entries,
                                     const std::string& name) {
  const std::string path = temp.file(name);
  WriteArchive(path, entries);
  // Queued before the command, or the open dialog would be cancelled.
  services->openFiles.push_back(QString::fromStdString(path));
  window->Command([this] { window->OpenWarDIR(); });
  return path;
}

std::string TWindowTest::OpenDemoArchive() {
  return OpenArchive(DemoEntries(), "WARDEMO.DIR");
}

void TWindowTest::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
  QListWidgetItem* item = window->LV->item(row);
  ASSERT_NE(item, nullptr);
  // visualItemRect gives viewport coordinates, so a row scrolled out of view could not be hit.
  window->LV->scrollToItem(item);
  QTest::mouseClick(window->LV->viewport(), Qt::LeftButton, modifiers,
                    window->LV->visualItemRect(item).center());
}

int TWindowTest::RowOf(const std::string& name) const {
  for (int row = 0; row < window->LV->count(); ++row) {
    if (window->LV->item(row)->text() == QString::fromStdString(name)) return row;
  }
  ADD_FAILURE() << "no row " << name;
  return -1;
}

QString TWindowTest::Status() const {
  return window->SB->PanelText(0);
}

QString TWindowTest::SizePanel() const {
  return window->SB->PanelText(1);
}

bool TWindowTest::WorkFileExists() const {
  std::error_code error;
  // Looks at the name itself, so a dangling link counts as existing; the error_code form reports
  // failures without throwing.
  return std::filesystem::symlink_status(state.WorkFile, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace tarvex::testing
