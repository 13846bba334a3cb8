/*
 * Checks how the link label colours itself and which commands it opens. PollAt picks the colours
 * from a given global position, Poll does so from the real cursor, and a timer that is to run only
 * while the label is visible repeats the look. The last test builds the About box and compares its
 * artwork, positions and links.
 */
#include "widgets/active_label.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

#include "support/settings.h"
#include "testsupport/temp_dir.h"
#include "widgets/about_box.h"

namespace tarvex {
namespace {

const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);

class ActiveLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    label.setText("Ostrel");
    label.NotActiveColor = Lime;
    label.ActiveColor = Yellow;
    label.NotActiveBKColor = QColor(0, 0, 40);
    label.ActiveBKColor = QColor(0, 0, 80);
    label.setGeometry(200, 150, 60, 16);
    label.show();
  }
  QPoint At(int x, int y) const { return label.mapToGlobal(QPoint(x, y)); }

  TOstActiveLabel label;
};

TEST_F(ActiveLabelTest, ColoursFollowTheCursorWithInclusiveBounds) {
  // The label is 60 by 16, so its pixels end at (59, 15); the bounds are inclusive, which makes
  // (60, 16) still count as over it, while x = 61 or y = 17 does not.
  const std::pair<QPoint, bool> cases[] = {
      {{0, 0}, true},    {{60, 16}, true}, {{30, 8}, true},   {{61, 8}, false},
      {{30, 17}, false}, {{-1, 8}, false}, {{30, -1}, false},
  };
  for (const auto& [point, over] : cases) {
    label.PollAt(At(point.x(), point.y()));
    EXPECT_EQ(label.TextColor(), over ? Yellow : Lime) << point.x() << "," << point.y();
    EXPECT_EQ(label.BackgroundColor(), over ? QColor(0, 0, 80) : QColor(0, 0, 40));
  }
}

TEST_F(ActiveLabelTest, NewColourAtTheNextPoll) {
  label.PollAt(At(1, 1));
  label.ActiveColor = QColor(255, 0, 0);
  // Assigning the field changes nothing yet: the colour in use is picked again only by a poll.
  EXPECT_EQ(label.TextColor(), Yellow);
  label.PollAt(At(1, 1));
  EXPECT_EQ(label.TextColor(), QColor(255, 0, 0));
}

TEST_F(ActiveLabelTest, PollsTheRealCursorEveryTenthOfASecond) {
  EXPECT_TRUE(label.PollTimer()->isActive());
  EXPECT_EQ(label.PollTimer()->interval(), 100);
  QCursor::setPos(At(60, 0));
  if (QCursor::pos() != At(60, 0)) GTEST_SKIP() << "this platform does not move the cursor";
  label.Poll();
  EXPECT_EQ(label.TextColor(), Yellow);
  QCursor::setPos(At(200, 0));
  label.Poll();
  EXPECT_EQ(label.TextColor(), Lime);

  // The label's own timer notices the cursor without being asked.
  QCursor::setPos(At(5, 5));
  QElapsedTimer waited;
  waited.start();
  // The timer fires only while events are processed; at 100 ms a poll, five seconds leave ample
  // room, and the limit ends the loop if the colour never changes.
  while (label.TextColor() != Yellow && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(label.TextColor(), Yellow);
}

TEST(ActiveLabelTimerTest, LooksOnlyWhileShown) {
  QWidget box;
  // Declared after the box, so that it is destroyed first and the box does not delete a child that
  // lies on the stack.
  TOstActiveLabel label(&box);
  EXPECT_FALSE(label.PollTimer()->isActive()) << "a box not shown yet";
  box.show();
  EXPECT_TRUE(label.PollTimer()->isActive());
  box.hide();
  EXPECT_FALSE(label.PollTimer()->isActive()) << "the box hidden";
  box.show();
  EXPECT_TRUE(label.PollTimer()->isActive());
  label.hide();
  EXPECT_FALSE(label.PollTimer()->isActive()) << "the label hidden in a shown box";
}

TEST(ActiveLabelClickTest, OpensAddressesOnly) {
  const std::pair<QString, QString> cases[] = {
      {"", ""},
      {"https://tarvex.example.org/", "https://tarvex.example.org/"},
      {"mailto:a@b.example?Subject=Tarvanix Data EX v0.97",
       "mailto:a@b.example?Subject=Tarvanix%20Data%20EX%20v0.97"},
      {"notepad.exe", ""},
      {"/usr/bin/xterm -e sh", ""},
      {"file:///bin/sh", ""},
      {"javascript:alert(1)", ""},
      {"http://", ""},
  };
  for (const auto& [command, opened] : cases) {
    TOstActiveLabel label;
    // Stays empty unless the label hands over an address, so an empty second part expects a
    // refusal: programs, file and javascript addresses, and an http address without a host.
    QString got;
    label.OpenAddress = [&](const QUrl& url) { got = url.toString(QUrl::FullyEncoded); };
    label.CmdExec = command;
    label.Click();
    EXPECT_EQ(got, opened) << command.toStdString();
  }
}

TEST(AboutBoxTest, ArtworkByAndTheTwoLinks) {
  testing::TTempDir dir;
  ::setenv(SettingsFolderVariable, dir.path().c_str(), 1);
  // The variable is needed only while the box is built; the fresh folder holds no stored home
  // page, so the default one is expected below.
  TF_About about;
  ::unsetenv(SettingsFolderVariable);
  EXPECT_EQ(about.windowTitle(), "About...");
  EXPECT_EQ(about.img->pixmap().size(), QSize(347, 239));
  EXPECT_EQ(about.img->pos(), QPoint(0, 0));
  EXPECT_EQ(about.width(), 347);
  EXPECT_EQ(about.palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(about.L_BY->text(), "By");
  // The picture fills y = 0 to 238, so this row starts just beneath it at 240, and the address
  // follows 16 pixels lower, at 256.
  EXPECT_EQ(about.L_BY->pos(), QPoint(48, 240));
  EXPECT_EQ(about.OAL_NAME->text(), "Ostrel");
  EXPECT_EQ(about.OAL_NAME->pos(), QPoint(72, 240));
  EXPECT_EQ(about.OAL_NAME->CmdExec.toStdString(),
            "mailto:ostrel@tarvex.example.org?Subject=Tarvanix Data EX v0.97");
  EXPECT_EQ(about.OAL_URL->text().toStdString(), DefaultHomePageUrl);
  EXPECT_EQ(about.OAL_URL->CmdExec.toStdString(), DefaultHomePageUrl);
  EXPECT_EQ(about.OAL_URL->pos(), QPoint(48, 256));
  EXPECT_EQ(about.OAL_NAME->TextColor(), Lime);
  EXPECT_EQ(about.OAL_NAME->ActiveColor, Yellow);
  EXPECT_FALSE(about.OAL_URL->autoFillBackground());
}

}  // namespace
}  // namespace tarvex
