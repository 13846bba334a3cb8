#include "ui/long_command.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QToolBar>

#include "ui/entry_list.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

using LongCommandTest = TWindowTest;

TEST_F(LongCommandTest, OtherCommandsAreHeldOffUntilItEnds) {
  OpenDemoArchive();
  {
    TLongCommand command(*window);
    EXPECT_TRUE(window->LongCommandRunning());
    for (QAction* item : {window->M_OpenWarDir, window->ImporttoSelectedEntry1,
                          window->M_ExtractSelectedFiles, window->M_Exit, window->Paste1}) {
      EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    }
    EXPECT_FALSE(window->ToolBar->isEnabled());
    EXPECT_FALSE(window->LV->isEnabled());
    bool ran = false;
    window->Command([&] { ran = true; });
    EXPECT_FALSE(ran);
    window->M_OpenWarDir->trigger();
    EXPECT_EQ(services->opened.size(), 1u) << "only the open of the archive";
    // Closing the window while it runs asks it to abort and keeps the program running.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(command.CheckPoint(false));
  }
  EXPECT_FALSE(window->LongCommandRunning());
  EXPECT_TRUE(window->M_OpenWarDir->isEnabled());
  EXPECT_TRUE(window->LV->isEnabled());
  window->M_OpenWarDir->trigger();
  EXPECT_EQ(services->opened.size(), 2u);
}

TEST_F(LongCommandTest, EscapeIsRecordedUntilTheNextCheckPoint) {
  TLongCommand command(*window);
  EXPECT_FALSE(command.CheckPoint(true));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(command.CheckPoint(false));
  EXPECT_FALSE(command.CheckPoint(true)) << "read and cleared";
  QTest::keyClick(window->LV, Qt::Key_Escape);
  EXPECT_TRUE(command.EscapePressed());
}

TEST_F(LongCommandTest, ProgressShowsThePercentageAndTheBar) {
  TLongCommand command(*window);
  EXPECT_TRUE(window->SB->ProgressMode());
  command.Progress(37);
  EXPECT_EQ(state.ProgressPercent, 37);
  EXPECT_EQ(SizePanel(), "37%");
  command.Finish("ABORTED!");
  EXPECT_FALSE(window->SB->ProgressMode());
  EXPECT_EQ(Status(), "ABORTED!");
}

TEST_F(LongCommandTest, ZipReportsFillTheirHalfOfTheBar) {
  TLongCommand command(*window);
  EXPECT_FALSE(command.UpdatePerc(true, 37));
  EXPECT_EQ(SizePanel(), "68%");
  EXPECT_FALSE(command.UpdatePerc(false, 37));
  EXPECT_EQ(SizePanel(), "18%");
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(command.UpdatePerc(false, 100)) << "the reader never cancels";
  EXPECT_TRUE(command.UpdatePerc(true, 100));
  EXPECT_EQ(state.ProgressPercent, 100);
}

TEST_F(LongCommandTest, DrawPanelPaintsABarOfWTimesPercentDiv100) {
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
    EXPECT_TRUE(window->SB->ProgressMode());
  }
  window->SB->SetProgressMode(true);
  ClickRow(0);
  EXPECT_FALSE(window->SB->ProgressMode());
  EXPECT_EQ(Status(), "A.DAT Unknown File Type");
}

}  // namespace
}  // namespace tarvex::testing
