/*
 * Checks the entry list: its size texts and icons, how a row is drawn, and how clicks, drags and
 * keys change the selection, the status bar and the runs of the viewer. Drawing tests mostly call
 * the list's delegate on an off-screen picture and compare pixels with the background, not with
 * stored pictures. The other window tests mostly open a small archive, act on rows with mouse or
 * key events and read the outcome from the status bar. Text widths are measured at run time, so
 * the expected positions do not depend on one font.
 */
#include "ui/entry_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTest>

#include "ui/list_icons.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

TEST(SizeTextTest, OneDotBeforeTheLastThreeCharacters) {
  // Only one dot is set, however long the number: 1234567 becomes "1234.567". The smallest 32-bit
  // value is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
  // applied.
  const std::pair<std::int32_t, const char*> rows[] = {
      {0, "-"},          {-1, "--"},          {999, "999"},
      {1000, "1.000"},   {123456, "123.456"}, {1234567, "1234.567"},
      {-1234, "-1.234"}, {-12, "-12"},        {-2147483647 - 1, "-2147483.648"}};
  for (const auto& [size, text] : rows) EXPECT_EQ(SizeText(size), text) << size;
}

TEST(SelectionTotalTest, BytesUpTo1024ThenKb) {
  // Above 1024 the total is divided by 1024 and rounded down, so 2047 is still "1 Kb", and here
  // the dots group all digits by threes. The last product is 64 bits wide because of
  // std::int64_t{3000}; in plain int it would overflow.
  const std::pair<std::int64_t, const char*> rows[] = {
      {0, "0 bytes"},
      {1024, "1.024 bytes"},
      {1025, "1 Kb"},
      {2047, "1 Kb"},
      {10485760, "10.240 Kb"},
      {-1, "-1 bytes"},
      // 3000 entries of 2 GB: past 32 bits, still counted right.
      {std::int64_t{3000} * 2147483647, "6.291.455.997 Kb"}};
  for (const auto& [total, text] : rows) EXPECT_EQ(SelectionTotalText(total), text) << total;
}

TEST(ListIconsTest, PixelZeroZeroIsTheTransparentColourOfTheTable) {
  const std::pair<TEntryKind, QColor> rows[] = {{TEntryKind::ekBitmap, QColor(189, 189, 189)},
                                                {TEntryKind::ekPcx, QColor(0, 0, 255)},
                                                {TEntryKind::ekWave, QColor(189, 189, 189)},
                                                {TEntryKind::ekText, QColor(255, 0, 0)},
                                                {TEntryKind::ekOther, QColor(189, 189, 189)}};
  for (const auto& [kind, colour] : rows) {
    const QImage icon = ListIconImage(kind);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(icon.pixelColor(0, 0), colour) << static_cast<int>(kind);
    // The colour at (0, 0) is the one to be made transparent, so that pixel must end with alpha 0.
    const QImage drawn = TransparentIcon(icon).toImage();
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    // The picture itself is not all background.
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      // Each comparison adds 1 for a fully opaque pixel. Of the 256 pixels more than 40 must
      // remain, so an icon that was cleared altogether fails.
      for (int x = 0; x < 16; ++x) opaque += qAlpha(drawn.pixel(x, y)) == 255;
    }
    EXPECT_GT(opaque, 40) << static_cast<int>(kind);
  }
}

class EntryListTest : public TWindowTest {
 protected:
  // Draws row `row` with the list's delegate into a picture `width` pixels wide.
  QImage DrawRow(int row, int width, bool selected = false, bool focused = false) {
    // The picture is exactly one row, drawn at the origin, so pixel positions in the tests are
    // positions within the row.
    QImage image(width, EntryRowHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // Must come before the lines below: initFrom also copies the rectangle and state of the live
    // widget, and these are then replaced so that the picture does not depend on the window's real
    // focus or size.
    option.initFrom(window->LV);
    option.rect = QRect(0, 0, width, EntryRowHeight);
    option.font = window->LV->font();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    if (focused) option.state |= QStyle::State_HasFocus;
    // The cast is unchecked and relies on the list using a TEntryListDelegate.
    auto* delegate = static_cast<TEntryListDelegate*>(window->LV->itemDelegate());
    delegate->DrawBmpFileType(painter, option, window->LV->model()->index(row, 0));
    return image;
  }
  // Whether anything but the background is drawn between x = from and x = to.
  static bool InkBetween(const QImage& image, int from, int to, QRgb background) {
    for (int y = 0; y < image.height(); ++y) {
      // The column `to` itself is not read, so the picture's width can be passed as the end
      // without leaving the picture.
      for (int x = from; x < to; ++x) {
        if (image.pixel(x, y) != background) return true;
      }
    }
    return false;
  }
};

TEST_F(EntryListTest, RowsShowNameIconAndSizeInDirectoryOrder) {
  // By name, size or kind ALPHA.bmp would come first, so this order can only be the directory's.
  OpenArchive({{"ZED.STR", std::vector<std::uint8_t>(123456, 'a')}, {"ALPHA.bmp", {}}});
  ASSERT_EQ(window->LV->count(), 2);
  EXPECT_EQ(window->LV->item(0)->text(), "ZED.STR");
  EXPECT_EQ(window->LV->item(1)->text(), "ALPHA.bmp");
  EXPECT_EQ(window->LV->sizeHintForRow(0), 18);
  EXPECT_EQ(window->LV->visualItemRect(window->LV->item(1)).height(), 18);
  EXPECT_EQ(window->LV->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(EntryListTest, TheSizeIsDrawnOnlyWhenItFitsWithTwentyPixelsToSpare) {
  OpenArchive({{"UNITS.STR", std::vector<std::uint8_t>(123456, 'a')}});
  // The limit is worked out from bold widths, so a copy of the list's font is made bold before
  // measuring.
  QFont bold = window->LV->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int needed =
      metrics.horizontalAdvance("UNITS.STR") + metrics.horizontalAdvance("123.456") + 20;
  const QRgb white = qRgb(255, 255, 255);

  // The size needs more than `needed` pixels: at exactly that width it is left out, one pixel more
  // shows it. It ends 2 pixels from the right edge, so the last ten columns are enough to look for
  // it.
  const QImage wide = DrawRow(0, needed + 1);
  EXPECT_TRUE(InkBetween(wide, needed + 1 - 10, needed + 1, white)) << "size at the right edge";
  const QImage narrow = DrawRow(0, needed);
  EXPECT_FALSE(InkBetween(narrow, needed - 10, needed, white)) << "no room for the size";
  // The icon sits at (2, 2) and the name starts 24 pixels in, in both.
  EXPECT_TRUE(InkBetween(narrow, 2, 18, white));
  EXPECT_TRUE(InkBetween(narrow, 24, 40, white));

  const std::pair<int, bool> layouts[] = {{needed, false}, {needed + 1, true}};
  for (const auto& [width, shown] : layouts) {
    const TRowLayout layout = LayoutRow(width, 16, metrics.horizontalAdvance("UNITS.STR"),
                                        metrics.horizontalAdvance("123.456"));
    EXPECT_EQ(layout.sizeShown, shown) << width;
    EXPECT_EQ(layout.nameX, 24);
    // The position is worked out from the right edge even when the size is not shown.
    EXPECT_EQ(layout.sizeX, width - metrics.horizontalAdvance("123.456") - 2);
  }
}

TEST_F(EntryListTest, ASelectedRowShowsTheHighlightWhereTheIconIsTransparent) {
  OpenArchive({{"UNITS.STR", {'a'}}});
  const QImage row = DrawRow(0, 200, true);
  // The Active colour group matches the State_Active that DrawRow sets; an inactive window may use
  // another highlight.
  const QColor highlight = window->LV->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(row.pixelColor(2, 2), highlight) << "the icon's red background is not drawn";
}

// The focused row, the current entry that Import, paste and the viewer act on, is framed by a
// dotted rectangle whether or not it is selected, and however the focus came to the list.
TEST_F(EntryListTest, TheFocusedRowIsFramed) {
  OpenArchive({{"A.DAT", {'a'}}, {"B.DAT", {'b'}}, {"C.DAT", {'c'}}});
  // Counts drawn pixels in the topmost line only, which stays plain unless the row has a frame.
  const auto framePixels = [](const QImage& row, QRgb background) {
    int count = 0;
    for (int x = 0; x < row.width(); ++x) count += row.pixel(x, 0) != background;
    return count;
  };
  for (const bool selected : {false, true}) {
    // Read at the right edge, halfway down an unfocused row, where neither text nor frame is
    // drawn. It is read for each case because a selected row has another background.
    const QRgb background = DrawRow(0, 120, selected).pixel(119, EntryRowHeight / 2);
    EXPECT_EQ(framePixels(DrawRow(0, 120, selected), background), 0) << selected;
    const QImage framed = DrawRow(0, 120, selected, true);
    // A dot on every other pixel gives about 60 in a line of 120, so 40 leaves some room.
    EXPECT_GE(framePixels(framed, background), 40) << selected;
    int leftEdge = 0;
    for (int y = 0; y < EntryRowHeight; ++y) leftEdge += framed.pixel(0, y) != background;
    EXPECT_EQ(leftEdge, EntryRowHeight / 2) << "every other pixel of the left edge";
    // The two booleans must differ, so exactly one of two neighbouring pixels is drawn; a solid or
    // missing edge would fail.
    EXPECT_NE(framed.pixel(0, EntryRowHeight - 1) == background,
              framed.pixel(1, EntryRowHeight - 1) == background)
        << "dotted bottom edge";
  }

  // In the window: after a click the list has the focus and its current row is framed.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ClickRow(1);
  // The first Ctrl+click adds row 2 to the selection and the second takes it out again, while it
  // remains the current row.
  ClickRow(2, Qt::ControlModifier);
  ClickRow(2, Qt::ControlModifier);  // row 2 is current but no longer selected
  ASSERT_TRUE(window->LV->hasFocus());
  const QImage list = window->LV->viewport()->grab().toImage();
  // Row 2 is no longer selected, so its right edge has the plain background against which both
  // rows are compared.
  const QRgb base =
      list.pixel(list.width() - 1, window->LV->visualItemRect(window->LV->item(2)).center().y());
  const auto topEdge = [&](int row) {
    const QRect rect = window->LV->visualItemRect(window->LV->item(row));
    int count = 0;
    for (int x = rect.left(); x <= rect.right(); ++x) {
      count += list.pixel(x, rect.top()) != base;
    }
    return count;
  };
  EXPECT_EQ(topEdge(0), 0);
  EXPECT_GE(topEdge(2), 10);
}

TEST_F(EntryListTest, SelectionTotalsCountTheSelectedRows) {
  // The sizes meet the limit exactly: 1000 + 24 = 1024 is the last total shown in bytes, and one
  // byte more turns it into Kb.
  OpenArchive({{"A.DAT", std::vector<std::uint8_t>(1000)},
               {"B.DAT", std::vector<std::uint8_t>(24)},
               {"C.DAT", std::vector<std::uint8_t>(1)}});
  ClickRow(0);
  EXPECT_EQ(SizePanel(), "1.000 bytes");
  ClickRow(1, Qt::ControlModifier);
  EXPECT_EQ(SizePanel(), "1.024 bytes");
  ClickRow(2, Qt::ControlModifier);
  EXPECT_EQ(SizePanel(), "1 Kb");
  // Ctrl-clicking one of several selected rows deselects it and makes it the current entry.
  ClickRow(0, Qt::ControlModifier);
  // Without A.DAT's 1000 bytes, 24 + 1 remain.
  EXPECT_EQ(SizePanel(), "25 bytes");
  EXPECT_EQ(window->CurrentEntry(), 0);
  EXPECT_EQ(Status(), "A.DAT Unknown File Type");
}

TEST_F(EntryListTest, CtrlClickOnTheOnlySelectedRowKeepsWhatTheViewerShowed) {
  OpenArchive({{"A.DAT", std::vector<std::uint8_t>(7)}, {"B.DAT", {}}});
  ClickRow(0);
  ASSERT_EQ(Status(), "A.DAT Unknown File Type");
  // A marker text: a run of the viewer would overwrite it.
  window->SetStatus("kept");
  ClickRow(0, Qt::ControlModifier);
  EXPECT_FALSE(window->AnyEntrySelected());
  EXPECT_EQ(Status(), "kept");
  // With no row selected the total is not reset to 0 either; it keeps the last one.
  EXPECT_EQ(SizePanel(), "7 bytes");
}

// The real window, counting the runs of the viewer.
class TCountingMain : public TF_Main {
 public:
  using TF_Main::TF_Main;
  int views = 0;
  // The base version still runs, so the status text in the test is the viewer's own.
  void ActionEntry() override {
    ++views;
    TF_Main::ActionEntry();
  }
};

TEST_F(EntryListTest, DraggingAcrossRowsRunsTheViewerOnceForTheFocusedRow) {
  // The window is replaced before the archive is opened, so that the rows are filled in the
  // counting one, which the cast below relies on.
  MakeWindow<TCountingMain>();
  auto& counting = static_cast<TCountingMain&>(*window);
  OpenArchive({{"A.DAT", {1}}, {"B.DAT", {1, 2}}, {"C.DAT", {1, 2, 3}}});
  ClickRow(0);
  EXPECT_EQ(counting.views, 1);
  QWidget* rows = window->LV->viewport();
  const QPoint from = window->LV->visualItemRect(window->LV->item(1)).center();
  const QPoint to = window->LV->visualItemRect(window->LV->item(2)).center();
  QTest::mousePress(rows, Qt::LeftButton, {}, from);
  // The event says that the left button is held, which makes the move a drag; the changed button
  // is NoButton, as in other move events.
  QMouseEvent drag(QEvent::MouseMove, to, rows->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(rows, &drag);
  QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
  ASSERT_EQ(window->CurrentEntry(), 2);
  // One run for the first click and one for the whole drag. Rows 1 and 2 are selected, 2 + 3 = 5
  // bytes, but only row 2, where the drag ended, is viewed.
  EXPECT_EQ(counting.views, 2);
  EXPECT_EQ(Status(), "C.DAT Unknown File Type");
  EXPECT_EQ(SizePanel(), "5 bytes");
  ClickRow(2);
  EXPECT_EQ(counting.views, 3) << "a click runs the viewer once";
}

TEST_F(EntryListTest, KeyboardMovesRunTheViewer) {
  OpenArchive({{"A.DAT", {}}, {"B.DAT", {}}});
  ClickRow(0);
  window->LV->setFocus();
  // No click is involved in this move, so the new status text shows that a change of the current
  // row by key is enough.
  QTest::keyClick(window->LV, Qt::Key_Down);
  EXPECT_EQ(Status(), "B.DAT Unknown File Type");
}

TEST_F(EntryListTest, MovingTheSplitterRepaintsAndSetsThePanelWidths) {
  OpenDemoArchive();
  window->resize(600, 400);
  // The resize has to reach the layout before the widths are read. The second panel keeps 80
  // pixels and the first takes the rest, 520 in a window 600 wide.
  QApplication::processEvents();
  EXPECT_EQ(window->SB->PanelWidth(1), 80);
  EXPECT_EQ(window->SB->PanelWidth(0), window->width() - 80);
  window->Split->setSizes({40, 560});
  // The list must really shrink to 40 pixels, so a larger minimum width on it would fail here.
  EXPECT_EQ(window->LV->width(), 40);
}

}  // namespace
}  // namespace tarvex::testing
