/*
 * Checks how the window presents an open archive: filtered and sorted rows, zoomed pictures, bytes
 * as hex, write marks and the hint in an empty list. Rows are only a view of the entries, so the
 * tests keep row numbers and entry indices apart and look rows up by name with RowOf where it
 * matters. Commands go through Trigger, and results are read from the widgets, the status bar and
 * grabbed pixels. Many steps build on the selection, filter or zoom left by the step before, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "archive/undo_history.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/picture_view.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// A picture whose left half is red and right half blue.
QImage RedBlue(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int y = 0; y < height; ++y) {
    // Blue starts at width / 2: in a picture 10 wide, columns 0 to 4 are red and 5 to 9 blue.
    for (int x = width / 2; x < width; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  }
  return picture;
}

class FindAndViewTest : public TWindowTest {
 protected:
  // The filter hides rows and does not remove them, so count() still covers all entries and hidden
  // rows have to be skipped here.
  QStringList VisibleRows() const {
    QStringList rows;
    for (int row = 0; row < window->LV->count(); ++row) {
      if (!window->LV->item(row)->isHidden()) rows << window->LV->item(row)->text();
    }
    return rows;
  }
  // The widget takes the size of the zoomed picture, so this is the picture's size times the zoom.
  QSize Shown() const { return window->img->size(); }
  void Trigger(QAction* action) {
    window->Command([action] { action->trigger(); });
  }
};

TEST_F(FindAndViewTest, TheFilterShowsMatchingRowsAndCommandsActOnThemAlone) {
  OpenArchive({{"A.PCX", BytesOf("1")},
               {"UNIT1.STR", BytesOf("22")},
               {"UNIT12.STR", BytesOf("333")},
               {"TITLE.BMP", BytesOf("4444")},
               {"B.PCX", BytesOf("55555")}});
  // All five rows are selected before the filter is set, so the checks below show that commands
  // and totals see only the two left in sight.
  window->LV->selectAll();
  window->SetFilterText("*.pcx");
  EXPECT_EQ(VisibleRows(), QStringList({"A.PCX", "B.PCX"}));
  EXPECT_EQ(Status(), "2 of 5 entries");
  EXPECT_EQ(window->L_FilterCount->text(), "2 of 5 entries");
  // A.PCX has 1 byte and B.PCX has 5. The three hidden rows are still selected but add nothing.
  EXPECT_EQ(SizePanel(), "6 bytes") << "the total counts the selected rows in sight";
  // These are entry indices: B.PCX is the second row in sight but entry 4 of the archive.
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{0, 4}));

  ClickRow(RowOf("B.PCX"));
  window->SetFilterText("TITLE");
  EXPECT_FALSE(window->AnyEntrySelected()) << "the selected row is out of sight";
  EXPECT_EQ(window->CurrentEntry(), std::nullopt);
  // A target is queued so that an extract, if one ran, would have a name to save under and would
  // show in the saved list.
  services->saveFiles.push_back(QString::fromStdString(temp.file("B.PCX")));
  Trigger(window->M_ExtractSelectedFiles);
  EXPECT_TRUE(services->saved.empty()) << "nothing in sight is selected";
  // A pattern with wildcards has to match the whole name, and ? stands for one character, so
  // UNIT12.STR is left out.
  window->SetFilterText("UNIT?.STR");
  EXPECT_EQ(VisibleRows(), QStringList({"UNIT1.STR"}));
  // Only the character right after "unit" is tested against the set. It is 1 in both names, so
  // both pass, even though UNIT12 has a 2 further on.
  window->SetFilterText("unit[!2]*");
  EXPECT_EQ(VisibleRows(), QStringList({"UNIT1.STR", "UNIT12.STR"})) << "sets as tarvex reads them";
  window->SetFilterText("UNIT[2-9]*");
  EXPECT_EQ(VisibleRows(), QStringList());
  // Without wildcards the text may stand anywhere in the name, in either case.
  window->SetFilterText("unit");
  EXPECT_EQ(VisibleRows(), QStringList({"UNIT1.STR", "UNIT12.STR"}));
  EXPECT_EQ(Status(), "2 of 5 entries");

  // QApplication::focusWidget() gives the focus within the active window, so the window has to be
  // active before the focus is checked.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Trigger(window->M_Find);
  EXPECT_EQ(QApplication::focusWidget(), window->E_Filter) << "Ctrl+F goes to the filter";
  QTest::keyClick(window->E_Filter, Qt::Key_Escape);
  EXPECT_EQ(window->FilterText(), "");
  EXPECT_EQ(VisibleRows().size(), 5);
  EXPECT_FALSE(window->L_FilterCount->isVisible());
  EXPECT_EQ(SizePanel(), "5 bytes") << "the selected row is in sight again";
  EXPECT_EQ(window->CurrentEntry(), 4);
}

TEST_F(FindAndViewTest, SortingChangesTheRowsButNeitherTheIndicesNorTheArchive) {
  const std::string archive =
      OpenArchive({{"C.DAT", BytesOf("ccc")}, {"A.WAV", BytesOf("a")}, {"B.BMP", BytesOf("bb")}});
  const auto before = ReadFileBytes(archive);
  ClickRow(RowOf("B.BMP"));
  ASSERT_EQ(window->CurrentEntry(), 2);

  struct TCase {
    QAction* item;
    QStringList rows;
  };
  // The sizes are 3, 1 and 2 bytes, so order by size equals order by name here. By kind the
  // picture comes first and the DAT last, and the last case returns to the order in the archive.
  const TCase cases[] = {{window->M_SortName, {"A.WAV", "B.BMP", "C.DAT"}},
                         {window->M_SortSize, {"A.WAV", "B.BMP", "C.DAT"}},
                         {window->M_SortKind, {"B.BMP", "A.WAV", "C.DAT"}},
                         {window->M_SortArchive, {"C.DAT", "A.WAV", "B.BMP"}}};
  for (const TCase& c : cases) {
    Trigger(c.item);
    EXPECT_TRUE(c.item->isChecked());
    EXPECT_EQ(VisibleRows(), c.rows) << c.item->text().toStdString();
    // B.BMP is entry 2 throughout, while its row goes from 2 to 1, stays there for the size, then
    // moves to 0 and back to 2.
    EXPECT_EQ(window->CurrentEntry(), 2) << "the current entry stays";
    EXPECT_EQ(window->SelectedEntries(), std::vector<std::int32_t>{2});
  }
  Trigger(window->M_SortName);
  ClickRow(0);
  // Sorted by name, row 0 is A.WAV, which is entry 1, and row 2 is C.DAT, which is entry 0.
  EXPECT_EQ(window->CurrentEntry(), 1);
  EXPECT_EQ(window->EntryOfRow(2), 0);
  EXPECT_EQ(SizePanel(), "1 bytes");
  // This hides the selected A.WAV, and the sort that follows runs while it is out of sight.
  window->SetFilterText("B.");
  Trigger(window->M_SortSize);
  EXPECT_EQ(VisibleRows(), QStringList{"B.BMP"}) << "the filter holds in every order";
  window->SetFilterText("");
  EXPECT_EQ(VisibleRows(), QStringList({"A.WAV", "B.BMP", "C.DAT"}));
  EXPECT_EQ(window->SelectedEntries(), std::vector<std::int32_t>{1})
      << "a row out of sight keeps its selection through a sort";
  EXPECT_EQ(window->CurrentEntry(), 1);
  EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(FindAndViewTest, ZoomLevelsStayForTheNextPictureAndDrawSharpPixels) {
  OpenArchive({{"WIDE.BMP", FileOf(RedBlue(10, 4))},
               {"SMALL.BMP", FileOf(RedBlue(2, 2))},
               {"LARGE.BMP", FileOf(RedBlue(100, 60))}});
  ClickRow(RowOf("WIDE.BMP"));
  ASSERT_EQ(Shown(), QSize(10, 4));
  struct TCase {
    QAction* item;
    QSize size;
  };
  // Each case starts from the zoom the one before left: 800% steps out to 400% and in again to
  // 800%. The picture is 10 by 4, so 800% gives 80 by 32.
  const TCase cases[] = {{window->M_Zoom200, {20, 8}},  {window->M_Zoom800, {80, 32}},
                         {window->M_ZoomOut, {40, 16}}, {window->M_ZoomIn, {80, 32}},
                         {window->M_Zoom400, {40, 16}}, {window->M_Zoom100, {10, 4}}};
  for (const TCase& c : cases) {
    Trigger(c.item);
    EXPECT_EQ(Shown(), c.size) << c.item->text().toStdString();
  }
  Trigger(window->M_Zoom400);
  ClickRow(RowOf("SMALL.BMP"));
  EXPECT_EQ(Shown(), QSize(8, 8)) << "the zoom stays for the next picture";
  const QImage drawn = window->img->grab().toImage();
  // At 400% the red pixel covers columns 0 to 3 and the blue one 4 to 7. Columns 3 and 4 meet at
  // the border, where smooth scaling would mix the colours.
  EXPECT_EQ(drawn.pixel(3, 2), qRgb(255, 0, 0));
  EXPECT_EQ(drawn.pixel(4, 2), qRgb(0, 0, 255)) << "no blend between the two pixels";

  Trigger(window->M_ZoomFit);
  // This is the viewport's size without scroll bars, so it does not depend on whether bars show at
  // the moment. The picture is square, so the shorter side limits it.
  const QSize box = window->ScrollImg->maximumViewportSize();
  const int side = std::min(box.width(), box.height());
  EXPECT_EQ(Shown(), QSize(side, side));
  EXPECT_TRUE(window->M_ZoomFit->isChecked());

  Trigger(window->M_Zoom100);
  QWidget* viewport = window->ScrollImg->viewport();
  // An angle delta of 120 is one notch of a usual wheel. One step from 100% is 200%, which makes
  // the 2 by 2 picture 4 by 4.
  QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), {}, {0, 120}, Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(Shown(), QSize(4, 4)) << "Ctrl+wheel zooms in a step";

  ClickRow(RowOf("LARGE.BMP"));
  Trigger(window->M_Zoom800);
  QScrollBar* across = window->ScrollImg->horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  // The maximum plus one page is the full width of the zoomed picture. At 800 wide with a page of
  // 300, the maximum is 500, the middle 400, and a bar value of 250 centres the view on it.
  const double middle = (across->maximum() + across->pageStep()) / 2.0;
  across->setValue(int(middle - across->pageStep() / 2.0));
  Trigger(window->M_Zoom400);
  // Bar values are whole numbers, so the middle may be off by up to one pixel after the zoom.
  EXPECT_NEAR(across->value() + across->pageStep() / 2.0,
              (across->maximum() + across->pageStep()) / 2.0, 1.0)
      << "the scroll bars keep the middle of the view";
}

TEST_F(FindAndViewTest, OtherEntriesShowTheirBytesAsHexRowsDrawingOnlyThoseInSight) {
  std::vector<std::uint8_t> big(8 << 20);
  // The bytes repeat every 256 positions, so any row whose offset is a multiple of 256 starts with
  // 00 07 0E 15.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  OpenArchive({{"DATA.BIN", BytesOf("0123456789abcdefXYZ")},
               {"BIG.BIN", big},
               {"NOTE.STR", BytesOf("hi")}});
  ClickRow(RowOf("DATA.BIN"));
  ASSERT_TRUE(window->HexView->isVisible());
  // 19 bytes fill one row of 16 and leave 3 for a second.
  EXPECT_EQ(window->HexView->RowCount(), 2);
  EXPECT_EQ(window->HexView->RowText(0).toStdString(),
            "00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef");
  EXPECT_TRUE(window->HexView->RowText(1).startsWith("00000010  58 59 5A   "));
  EXPECT_EQ(Status(), "DATA.BIN Unknown File Type");

  ClickRow(RowOf("BIG.BIN"));
  // repaint() draws at once and not at the next event, so the count of drawn rows is up to date
  // below.
  window->HexView->viewport()->repaint();
  EXPECT_EQ(window->HexView->RowCount(), (8 << 20) / 16);
  EXPECT_GT(window->HexView->DrawnRows(), 0);
  // The extra one allows for a last row that is only partly in sight.
  EXPECT_LE(window->HexView->DrawnRows(),
            window->HexView->viewport()->height() / window->HexView->fontMetrics().height() + 1);
  // Row 0x10000 times 16 bytes is offset 0x100000.
  EXPECT_TRUE(window->HexView->RowText(0x10000).startsWith("00100000  00 07 0E 15"));

  ClickRow(RowOf("NOTE.STR"));
  EXPECT_FALSE(window->HexView->isVisible());
  Trigger(window->M_Hex);
  EXPECT_TRUE(window->HexView->isVisible()) << "View > Hex shows any entry as bytes";
  EXPECT_EQ(window->HexView->RowText(0).left(15), "00000000  68 69");
  EXPECT_EQ(Status(), "NOTE.STR Hex");
  Trigger(window->M_Hex);
  EXPECT_FALSE(window->HexView->isVisible());
  EXPECT_TRUE(window->M->isVisible());
}

TEST_F(FindAndViewTest, RowsTellTheirFactsAndWrittenEntriesAreMarkedUntilUndone) {
  // The history is put in place before the imports, so that the two undos below can take them
  // back.
  state.History = std::make_shared<TUndoHistory>(temp.file("cache"));
  OpenArchive({{"ONE.DAT", BytesOf("one")}, {"TWO.DAT", BytesOf("two")}});
  const QString tip = window->LV->TooltipOf(RowOf("TWO.DAT"));
  EXPECT_TRUE(tip.contains("Kind: Other")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Size: 3 bytes")) << tip.toStdString();
  EXPECT_FALSE(tip.contains("Problem")) << tip.toStdString();
  EXPECT_TRUE(window->WrittenEntries().empty());

  const std::string file = temp.file("new.dat");
  WriteFileBytes(file, BytesOf("new"));
  for (const char* name : {"TWO.DAT", "ONE.DAT"}) {
    ClickRow(RowOf(name));
    services->openFiles.push_back(QString::fromStdString(file));
    Trigger(window->ImporttoSelectedEntry1);
  }
  EXPECT_EQ(window->WrittenEntries(), (std::set<std::int32_t>{0, 1}));
  EXPECT_TRUE(window->LV->TooltipOf(0).contains("Written in this session"));
  Trigger(window->M_Undo);
  // TWO.DAT was written first and ONE.DAT second. Undo takes back the latest write, so entry 0
  // loses its mark and entry 1 keeps it.
  EXPECT_EQ(window->WrittenEntries(), std::set<std::int32_t>{1}) << "the undone write's mark goes";
  Trigger(window->M_Undo);
  EXPECT_TRUE(window->WrittenEntries().empty());
}

TEST_F(FindAndViewTest, AnEmptyListShowsWhereToStart) {
  EXPECT_EQ(TEntryListBox::EmptyHint(), "File > Open War*.Dir to open an archive");
  const QImage empty = window->LV->viewport()->grab().toImage();
  // The bottom right corner serves as the background colour. Only the upper half is searched, and
  // one pixel of another colour there is enough.
  const QRgb base = empty.pixel(empty.width() - 1, empty.height() - 1);
  bool drawn = false;
  for (int y = 0; y < empty.height() / 2 && !drawn; ++y) {
    for (int x = 0; x < empty.width() && !drawn; ++x) drawn = empty.pixel(x, y) != base;
  }
  EXPECT_TRUE(drawn) << "the hint is drawn where the rows would be";
  OpenArchive({{"ONE.DAT", BytesOf("one")}});
  EXPECT_EQ(window->LV->count(), 1);
}

}  // namespace
}  // namespace tarvex::testing
