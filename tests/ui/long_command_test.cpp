/*
 * Tests how a TLongCommand takes over the window for as long as the object lives. While it exists,
 * menu commands, tool bar and list are disabled, and its destruction gives them back, so the tests
 * look both inside and after its scope. Escape or closing the window leaves an abort request,
 * which the work picks up through CheckPoint or UpdatePerc. After BeginProgress the status bar
 * shows a percentage instead of text, until the command ends or an entry is clicked.
 */
#include "ui/long_command.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/status_bar.h"
#include "widgets/mru_file_list.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

using LongCommandTest = TWindowTest;

TEST_F(LongCommandTest, OtherCommandsAreHeldOffUntilItEnds) {
  const std::string recent = temp.file("WAR2.DIR");
  WriteArchive(recent, {{"B.DAT", {}}});
  window->MRU->AddItem(QString::fromStdString(recent));
  OpenDemoArchive();
  QAction* reopen = nullptr;
  for (QAction* item : window->M_File->actions()) {
    if (item->text() == "&Reopen") reopen = item;
  }
  ASSERT_NE(reopen, nullptr);
  {
    TLongCommand command(*window);
    EXPECT_TRUE(window->LongCommandRunning());
    for (QAction* item : {window->M_OpenWarDir, window->ImporttoSelectedEntry1,
                          window->M_ExtractSelectedFiles, window->M_Exit, window->Paste1, reopen}) {
      EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_FALSE(window->ToolBar->isEnabled());
    EXPECT_FALSE(window->LV->isEnabled());
    bool ran = false;
    // The function must be neither run nor kept for later: ran is a local of this scope, so a
    // delayed call would write to a dead variable.
    window->Command([&] { ran = true; });
    EXPECT_FALSE(ran);
    // Opening the demo archive made the one record in opened. This trigger must add none, while
    // the same trigger after the scope adds the second.
    window->M_OpenWarDir->trigger();
    EXPECT_EQ(services->opened.size(), 1u) << "only the open of the archive";
    // Closing the window while it runs asks it to abort and keeps the program running.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(command.EscapePressed());
  }
  EXPECT_FALSE(window->LongCommandRunning());
  EXPECT_TRUE(window->M_OpenWarDir->isEnabled());
  EXPECT_TRUE(reopen->isEnabled());
  EXPECT_TRUE(window->LV->isEnabled());
  window->M_OpenWarDir->trigger();
  EXPECT_EQ(services->opened.size(), 2u);
}

TEST_F(LongCommandTest, EscapeIsRecordedUntilTheNextCheckPoint) {
  TLongCommand command(*window);
  EXPECT_FALSE(CheckPoint(command, true));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  // The first read after the key returns true and uses the request up, so one press stops at most
  // one check point.
  EXPECT_TRUE(CheckPoint(command, false));
  EXPECT_FALSE(CheckPoint(command, true)) << "read and cleared";
  QTest::keyClick(window->LV, Qt::Key_Escape);
  EXPECT_TRUE(command.EscapePressed());
}

TEST_F(LongCommandTest, AnEscapeThatAnswersAQuestionIsNotAnAbort) {
  TLongCommand command(*window);
  QDialog question(window.get());
  // exec blocks in its own event loop, so the key has to be scheduled beforehand; the zero timer
  // fires once that loop runs.
  QTimer::singleShot(0, &question, [&] { QTest::keyClick(&question, Qt::Key_Escape); });
  EXPECT_EQ(question.exec(), QDialog::Rejected);
  EXPECT_FALSE(command.EscapePressed());
}

TEST_F(LongCommandTest, ProgressModeShowsTheBarAndKeepsTheTextForLater) {
  TLongCommand command(*window);
  EXPECT_FALSE(window->SB->ProgressMode()) << "only once the command's progress begins";
  command.BeginProgress();
  EXPECT_TRUE(window->SB->ProgressMode());
  // The zip components' reports reach the window through the packs' UpdatePerc.
  EXPECT_FALSE(UpdatePerc(state, command, TZipComponent::Zip, 37));
  // Zip reports fill the upper half of the range, 50 + 37 / 2 = 68 in whole numbers; UnZip reports
  // fill the lower half, so 37 gives 18.
  EXPECT_EQ(SizePanel(), "68%");
  EXPECT_EQ(window->SB->ProgressPercent(), 68);
  EXPECT_FALSE(UpdatePerc(state, command, TZipComponent::UnZip, 37));
  EXPECT_EQ(SizePanel(), "18%");
  QTest::keyClick(window.get(), Qt::Key_Escape);
  // The UnZip report passes over the pending Escape without using it up, so the Zip report that
  // follows still returns true.
  EXPECT_FALSE(UpdatePerc(state, command, TZipComponent::UnZip, 100)) << "the reader never cancels";
  EXPECT_TRUE(UpdatePerc(state, command, TZipComponent::Zip, 100));
  // A status text set while the bar shows waits behind it.
  window->SetStatusText("A.DAT Updated");
  EXPECT_TRUE(window->SB->ProgressMode());
  command.EndProgress();
  EXPECT_FALSE(window->SB->ProgressMode());
  EXPECT_EQ(Status(), "A.DAT Updated");
}

TEST_F(LongCommandTest, DrawPanelPaintsABarOfWTimesPercentDiv100) {
  // In a panel 200 wide, 37 % gives 200 * 37 / 100 = 74 pixels. The panel starts at x = 1, so x =
  // 74 is the last blue pixel and x = 75 the first that is not.
  const std::pair<int, int> rows[] = {{37, 74}, {0, 0}, {100, 200}};
  for (const auto& [percent, bar] : rows) {
    QImage image(300, StatusBarHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    window->SB->SetProgressPercent(static_cast<std::uint8_t>(percent));
    const QRect panel(1, 1, 200, StatusBarHeight - 2);
    window->SB->DrawPanel(painter, 0, panel);
    painter.end();
    const QRgb blue = qRgb(0, 0, 255);
    // Row 1 lies above the hint, which starts at y = 3.
    if (bar > 0) {
      EXPECT_EQ(image.pixel(panel.left() + bar - 1, 1), blue) << percent;
    }
    EXPECT_NE(image.pixel(panel.left() + bar, 1), blue) << percent;
    // The hint is white on opaque blue at (3, 3) of the status bar, also at 0 %.
    EXPECT_EQ(image.pixel(3, 3), blue) << percent;
    bool white = false;
    for (int y = 3; y < StatusBarHeight; ++y) {
      for (int x = 3; x < 60; ++x) white = white || qRed(image.pixel(x, y)) > 200;
    }
    EXPECT_TRUE(white) << percent;
  }
}

TEST_F(LongCommandTest, TheViewerReturnsThePanelToText) {
  OpenArchive({{"A.DAT", {}}});
  {
    TLongCommand command(*window);
    command.BeginProgress();
    EXPECT_TRUE(window->SB->ProgressMode());
  }
  EXPECT_FALSE(window->SB->ProgressMode()) << "also when the command ends without EndProgress";
  // Progress mode is set by hand with no command running, so only the click can be what turns it
  // off.
  window->SB->SetProgressMode(true);
  ClickRow(0);
  EXPECT_FALSE(window->SB->ProgressMode());
  EXPECT_EQ(Status(), "A.DAT Unknown File Type");
}

}  // namespace
}  // namespace tarvex::testing
