/*
 * Drives the window by keys, by clicks on the details header and through Qt's accessibility
 * interfaces, with a fixture class for each. Keys go to whatever has the focus, so a keyboard test
 * makes the window active first and then needs every key to leave the focus where the next one
 * expects it. The details tests compare the rows, the checked menu items and the header's
 * indicator, which all show the same sort. The accessibility tests read names and roles as an
 * assistive tool would, and catch announcements through a callback that their fixture removes at
 * the end.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "testsupport/archive_files.h"
#include "ui/accessibility.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

class KeyboardTest : public TWindowTest {
 protected:
  void Activate() {
    window->activateWindow();
    // Without an active window focusWidget() gives null, and the keys would go to the window
    // itself. ASSERT_TRUE needs a function that returns void.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // A key as the user presses it: to whatever has the focus.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The focus is looked up anew for every key, because the key before may have moved it. Without
    // any focus the window takes the key.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window.get(), key, modifiers);
  }
  void Type(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClicks(focus != nullptr ? focus : window.get(), text);
  }
  // Object names make a failed check readable: it tells which widget had the focus instead of the
  // expected one.
  std::string FocusName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "(none)";
  }
};

// Everything a modder does, by keys alone: open, find, show a picture, zoom, edit a text and
// Update it, extract it, undo the Update.
TEST_F(KeyboardTest, TheWholeWorkflowByKeysAlone) {
  Activate();
  const std::string archive = temp.file("WAR1.DIR");
  WriteArchive(archive, {{"TITLE.BMP", FileOf(QImage(8, 4, QImage::Format_RGB32))},
                         {"UNITS.STR", BytesOf("abc\r\ndef")},
                         {"OTHER.DAT", BytesOf("zz")}});
  services->openFiles.push_back(QString::fromStdString(archive));
  // The shortcuts are tried with the focus in the list, as it would be for a user without a mouse.
  window->LV->setFocus();
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(window->LV->count(), 3);

  Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(FocusName(), "E_Filter");
  Type("TITLE");
  // Down leaves the find field for the first row in sight, and Return then shows that entry.
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusName(), "LV");
  Key(Qt::Key_Return);
  EXPECT_EQ(Status(), "TITLE.BMP Image (8,4)");
  Key(Qt::Key_Plus, Qt::ControlModifier);
  // One step in goes from 1 to 2, so the 8 by 4 picture is drawn 16 by 8.
  EXPECT_EQ(window->Zoom(), 2);
  EXPECT_EQ(window->img->size(), QSize(16, 8));

  Key(Qt::Key_F, Qt::ControlModifier);
  // The find field still holds "TITLE". The shortcut has to leave that text selected so that
  // typing replaces it; otherwise the filter would be "TITLEUNITS" and match no row.
  Type("UNITS");
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  EXPECT_EQ(Status(), "UNITS.STR Text Entry");
  Key(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), "M") << "from the list, Tab goes straight into the editor";
  // The cursor stands at the start of a text just shown, so the X lands before "abc". The change
  // is what enables Update.
  Type("X");
  EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
  // Tab has to leave the editor here and not type a tab into the text, or the button could not be
  // reached by keys.
  Key(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), "B_UpdateTxt");
  Key(Qt::Key_Space);
  // The line break must come back as the same two bytes, although the text went through the
  // editor.
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("Xabc\r\ndef"));

  const std::string extracted = temp.file("UNITS.TXT");
  services->saveFiles.push_back(QString::fromStdString(extracted));
  Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(ReadFileBytes(extracted), BytesOf("Xabc\r\ndef"));

  // This undoes the Update in the archive itself, so the entry's old bytes are expected on disk.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("abc\r\ndef"));
  EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_F(KeyboardTest, DownFromTheFindFieldEntersTheListAtTheFirstRowInSight) {
  OpenArchive({{"A.PCX", BytesOf("1")}, {"UNIT1.STR", BytesOf("22")}, {"B.STR", BytesOf("3")}});
  Activate();
  window->M_Find->trigger();
  ASSERT_EQ(FocusName(), "E_Filter");
  Type(".STR");
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusName(), "LV");
  // The row the list enters at is the first one not hidden: row 1 here, as row 0 is filtered out.
  EXPECT_EQ(window->CurrentEntry(), 1) << "A.PCX is not in sight";
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{1}));
  Key(Qt::Key_Down);
  EXPECT_EQ(window->CurrentEntry(), 2);
  EXPECT_EQ(Status(), "B.STR Text Entry") << "moving in the list shows the entry, as always";
  // Back in the find field, Down keeps the row the list had.
  window->M_Find->trigger();
  Key(Qt::Key_Down);
  // Entry 2 was current when the focus left the list. Going in again must not jump back to the
  // first row in sight, which is entry 1.
  EXPECT_EQ(window->CurrentEntry(), 2);
}

TEST_F(KeyboardTest, EnterShowsTheFocusedRowEvenWhenItIsNotSelected) {
  OpenArchive({{"A.STR", BytesOf("1")}, {"B.STR", BytesOf("22")}});
  Activate();
  ClickRow(0);
  // Ctrl+Space takes the focused row out of the selection: nothing is shown then.
  QTest::keyClick(window->LV, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_FALSE(window->AnyEntrySelected());
  // The click on row 0 has already put the expected text into the status bar. Overwriting it makes
  // sure that the text checked below comes from Return.
  window->SetStatus("before");
  Key(Qt::Key_Return);
  EXPECT_EQ(Status(), "A.STR Text Entry");
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{0}));
}

// Tab goes only to what can be seen: the picture's scroll box behind the editor or the hex view
// takes no key.
TEST_F(KeyboardTest, TabFromTheListReachesTheViewerInFront) {
  OpenArchive({{"TITLE.BMP", FileOf(QImage(8, 4, QImage::Format_RGB32))},
               {"UNITS.STR", BytesOf("abc")},
               {"OTHER.DAT", BytesOf("zz")}});
  Activate();
  // Each kind of entry brings another viewer to the front, and the second name is the widget that
  // Tab must reach from the list.
  const std::pair<const char*, const char*> rows[] = {
      {"UNITS.STR", "M"},
      {"TITLE.BMP", "ScrollImg"},
      {"OTHER.DAT", "HexView"},
  };
  for (const auto& [entry, viewer] : rows) {
    ClickRow(RowOf(entry));
    window->LV->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), viewer) << entry;
  }
  // The dividers are buttons too, so they must refuse the focus or Tab would stop at them on its
  // way.
  for (QToolButton* divider : {window->SpeedButton1, window->SpeedButton2, window->SpeedButton3}) {
    EXPECT_EQ(divider->focusPolicy(), Qt::NoFocus) << divider->objectName().toStdString();
  }
}

// ---- Details view ----

class DetailsViewTest : public TWindowTest {
 protected:
  // Names and sizes are chosen so that the orders differ. The archive has C A B D, by name it is A
  // B C D, by size (1, 2, 3, 5) A D C B, and by kind B A D C. A sort by the wrong column therefore
  // shows in the rows.
  DetailsViewTest() {
    OpenArchive({{"C.STR", BytesOf("333")},
                 {"A.PCX", BytesOf("1")},
                 {"B.BMP", BytesOf("22222")},
                 {"D.WAV", BytesOf("22")}});
    // ClickHeader clicks at a column's real place, so the first pane gets the larger share to give
    // the columns room.
    window->Split->setSizes({400, 200});
    // The item is a toggle and Details is off in a new window, so one trigger turns it on for
    // every test of this class.
    window->Command([this] { window->M_Details->trigger(); });
  }
  QHeaderView* Header() const { return window->LV->DetailsHeader(); }
  std::string Rows() const {
    QStringList rows;
    for (int row = 0; row < window->LV->count(); ++row) rows << window->LV->item(row)->text();
    return rows.join(u' ').toStdString();
  }
  void ClickHeader(int column) {
    // The middle of a section is used because a press near its edge would resize the column and
    // not sort.
    const QPoint at(Header()->sectionViewportPosition(column) + Header()->sectionSize(column) / 2,
                    Header()->height() / 2);
    QTest::mouseClick(Header()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  std::string CheckedSortItem() const {
    // No item of the group may be checked, in which case the name is empty.
    QAction* checked = window->SortGroup->checkedAction();
    return checked != nullptr ? checked->objectName().toStdString() : "";
  }
};

TEST_F(DetailsViewTest, ShowsTheRowsInColumnsUnderAHeader) {
  ASSERT_TRUE(window->LV->Details());
  ASSERT_TRUE(Header()->isVisible());
  QStringList headings;
  for (int column = 0; column < Header()->count(); ++column) {
    headings << Header()->model()->headerData(column, Qt::Horizontal).toString();
  }
  EXPECT_EQ(headings.join(u'|'), "Name|Size|Kind|Offset|Written");
  const QRect first = window->LV->visualItemRect(window->LV->item(0));
  // The row's rectangle is in viewport coordinates and is mapped to the list, so that it can be
  // compared with the header's position.
  EXPECT_GE(window->LV->viewport()->mapTo(window->LV, first.topLeft()).y(),
            Header()->geometry().bottom())
      << "the first row stands below the header";
  // The index is the entry's and not the row's, so 2 is B.BMP with its 5 bytes. The last argument
  // says whether the entry counts as written.
  EXPECT_EQ(DetailsCellText(state, 2, TDetailsColumn::Kind, false), "BMP picture");
  EXPECT_EQ(DetailsCellText(state, 2, TDetailsColumn::Size, false), "5");
  EXPECT_EQ(DetailsCellText(state, 0, TDetailsColumn::Offset, false), "0x000000F0");
  EXPECT_EQ(DetailsCellText(state, 0, TDetailsColumn::Written, true), "yes");

  // The rows are drawn anew in columns, and back as the list's own when Details is off.
  const QImage details = window->LV->viewport()->grab().toImage();
  window->Command([this] { window->M_Details->trigger(); });
  EXPECT_FALSE(window->LV->Details());
  EXPECT_FALSE(Header()->isVisible());
  // The two grabs must differ. This shows that the columns were really drawn and that turning
  // Details off brings back the plain rows.
  EXPECT_NE(window->LV->viewport()->grab().toImage(), details);
}

TEST_F(DetailsViewTest, TheListOfRowsStaysTheDefault) {
  // The constructor has turned Details on, so only a new window can show the default.
  MakeWindow<TF_Main>();
  EXPECT_FALSE(window->LV->Details());
  EXPECT_FALSE(window->M_Details->isChecked());
  EXPECT_TRUE(Header()->isHidden());
}

TEST_F(DetailsViewTest, AHeaderClickSortsAndASecondReverses) {
  struct Row {
    // Columns clicked one after another: 0 is Name, 1 Size, 2 Kind and 3 Offset.
    std::vector<int> clicks;
    const char* rows;
    const char* sortItem;
    bool reversed;
  };
  // A further click on the same column turns the order round, so three clicks end as one does. A
  // click on another column starts ascending again: {0, 0, 1} is reversed by name after two
  // clicks, yet ends with sizes 1, 2, 3, 5.
  const Row rows[] = {
      {{0}, "A.PCX B.BMP C.STR D.WAV", "M_SortName", false},
      {{0, 0}, "D.WAV C.STR B.BMP A.PCX", "M_SortName", true},
      {{0, 0, 0}, "A.PCX B.BMP C.STR D.WAV", "M_SortName", false},
      {{1}, "A.PCX D.WAV C.STR B.BMP", "M_SortSize", false},
      {{0, 0, 1}, "A.PCX D.WAV C.STR B.BMP", "M_SortSize", false},
      {{1, 1}, "B.BMP C.STR D.WAV A.PCX", "M_SortSize", true},
      {{2}, "B.BMP A.PCX D.WAV C.STR", "M_SortKind", false},
      {{3, 3}, "D.WAV B.BMP A.PCX C.STR", "M_SortOffset", true},
  };
  for (const Row& row : rows) {
    // Direction and order are set separately, so both are put back. Otherwise the first click
    // would depend on how the case before ended.
    window->SetSortReversed(false);
    window->SetSortOrder(TSortOrder::Archive);
    for (const int column : row.clicks) ClickHeader(column);
    EXPECT_EQ(Rows(), row.rows) << row.rows;
    EXPECT_EQ(CheckedSortItem(), row.sortItem) << row.rows;
    EXPECT_EQ(window->M_SortReverse->isChecked(), row.reversed) << row.rows;
    EXPECT_EQ(Header()->sortIndicatorSection(), row.clicks.back()) << row.rows;
    EXPECT_EQ(Header()->sortIndicatorOrder(),
              row.reversed ? Qt::DescendingOrder : Qt::AscendingOrder)
        << row.rows;
  }
}

TEST_F(DetailsViewTest, TheSortByMenuAndTheHeaderAgree) {
  struct Row {
    const char* item;
    int section;  // -1: no column is the sort
    Qt::SortOrder order;
    const char* rows;
  };
  // The cases run in this order without a reset between them. Unlike a header click on a new
  // column, a Sort By item keeps the direction: once reversed, the order by name is D C B A and
  // the archive's is D B A C, until M_SortReverse is triggered a second time.
  const Row rows[] = {
      {"M_SortSize", 1, Qt::AscendingOrder, "A.PCX D.WAV C.STR B.BMP"},
      {"M_SortReverse", 1, Qt::DescendingOrder, "B.BMP C.STR D.WAV A.PCX"},
      {"M_SortName", 0, Qt::DescendingOrder, "D.WAV C.STR B.BMP A.PCX"},
      {"M_SortArchive", -1, Qt::DescendingOrder, "D.WAV B.BMP A.PCX C.STR"},
      {"M_SortReverse", -1, Qt::AscendingOrder, "C.STR A.PCX B.BMP D.WAV"},
      {"M_SortKind", 2, Qt::AscendingOrder, "B.BMP A.PCX D.WAV C.STR"},
  };
  for (const Row& row : rows) {
    QAction* item = window->findChild<QAction*>(row.item);
    ASSERT_NE(item, nullptr) << row.item;
    window->Command([item] { item->trigger(); });
    EXPECT_EQ(Header()->sortIndicatorSection(), row.section) << row.item;
    // With no sort column the header shows no arrow, so its direction is not checked. The menu's
    // check mark below still is.
    if (row.section >= 0) {
      EXPECT_EQ(Header()->sortIndicatorOrder(), row.order) << row.item;
    }
    EXPECT_EQ(window->M_SortReverse->isChecked(), row.order == Qt::DescendingOrder) << row.item;
    EXPECT_EQ(Rows(), row.rows) << row.item;
  }
}

TEST_F(DetailsViewTest, WrittenSortsThisSessionsWritesFirst) {
  ClickRow(RowOf("B.BMP"));
  // The entries are only reported as written and no bytes change, which is enough for the mark
  // that this order goes by.
  window->EntriesWritten({2});
  window->EntriesWritten({3});
  ClickHeader(4);
  // Entries 2 and 3 carry the mark and come first. The others follow in archive order, C.STR
  // before A.PCX, and not by name.
  EXPECT_EQ(Rows(), "B.BMP D.WAV C.STR A.PCX");
  EXPECT_EQ(CheckedSortItem(), "M_SortWritten");
}

// ---- Assistive tools ----

class AccessibilityTest : public TWindowTest {
 protected:
  // The announcer is not part of the window and would last into the next test, with a reference to
  // a list that is gone. This destructor runs before the base class's, so nothing torn down there
  // can reach it.
  ~AccessibilityTest() override { SetAccessibleAnnouncer({}); }
  // Qt keeps and deletes these interfaces itself, so callers must not delete them. The result is
  // null for an object without one.
  static QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
  }
  static QString NameOf(QObject* object) {
    QAccessibleInterface* reading = Of(object);
    return reading != nullptr ? reading->text(QAccessible::Name) : QStringLiteral("(none)");
  }
  // Gives null for a panel that is not there. Tests use the result directly, so they check the
  // number of panels first.
  static QAccessibleInterface* Panel(QAccessibleInterface* bar, int panel) {
    return bar != nullptr && panel < bar->childCount() ? bar->child(panel) : nullptr;
  }
};

TEST_F(AccessibilityTest, EveryControlHasANameAndARole) {
  OpenArchive({{"TITLE.BMP", FileOf(QImage(8, 4, QImage::Format_RGB32))}});
  // The picture's accessible name is made from the entry shown, so an entry has to be on show
  // before the names are read.
  ClickRow(0);
  struct Row {
    QObject* control;
    QAccessible::Role role;
    const char* name;
  };
  const Row rows[] = {
      {window->SB_O, QAccessible::Button, "Open Tarvanix WAR*.DIR File"},
      {window->sb_import, QAccessible::Button, "Import to Selected Entry (CTRL+I)"},
      {window->SB_Export, QAccessible::Button, "Extract Entry (CTRL+E)"},
      {window->SB_COPY, QAccessible::Button, "Copy (CTRL+C)"},
      {window->SB_PASTE, QAccessible::Button, "Paste (CTRL+V)"},
      {window->SB_SPASTE, QAccessible::Button, "Stretch Paste (CTRL+B)"},
      {window->SB_HP, QAccessible::Button, "InterNet Home Page"},
      {window->E_Filter, QAccessible::EditableText, "Find entries"},
      {window->LV, QAccessible::List, "Entries"},
      {window->M, QAccessible::EditableText, "Text of the entry"},
      {window->img, QAccessible::Graphic, "TITLE.BMP, picture 8 by 4 pixels"},
      {window->SB, QAccessible::StatusBar, "Status"},
      {window->B_UpdateTxt, QAccessible::Button, "Update"},
  };
  for (const Row& row : rows) {
    QAccessibleInterface* reading = Of(row.control);
    ASSERT_NE(reading, nullptr) << row.name;
    EXPECT_EQ(reading->role(), row.role) << row.name;
    EXPECT_EQ(reading->text(QAccessible::Name), row.name) << row.name;
  }
  // The count beside the find field reads as it shows.
  window->SetFilterText("TITLE");
  EXPECT_EQ(NameOf(window->L_FilterCount), "1 of 1 entries");
}

TEST_F(AccessibilityTest, EachRowReadsItsNameAndSize) {
  // The size of 1234 makes the thousands separator, a dot, part of what is checked.
  OpenArchive({{"TITLE.BMP", BytesOf("BM")}, {"UNITS.STR", std::vector<std::uint8_t>(1234, 'a')}});
  QAccessibleInterface* list = Of(window->LV);
  ASSERT_NE(list, nullptr);
  QStringList names;
  for (int child = 0; child < list->childCount(); ++child) {
    QAccessibleInterface* row = list->child(child);
    // A list may have children that are not rows, such as a header, so only those with the row's
    // role are counted.
    if (row != nullptr && row->role() == QAccessible::ListItem) {
      names << row->text(QAccessible::Name);
    }
  }
  EXPECT_EQ(names, QStringList({"TITLE.BMP, 2 bytes", "UNITS.STR, 1.234 bytes"}));
  // A write changes what the row reads.
  window->EntriesWritten({0});
  EXPECT_EQ(window->LV->item(0)->data(Qt::AccessibleTextRole).toString(),
            "TITLE.BMP, 2 bytes, written");
}

TEST_F(AccessibilityTest, TheStatusPanelsReadTheirTextsAndAnnounceChanges) {
  QStringList heard;
  // The announcer is set before the archive is opened, so that the first texts put into the panels
  // are heard too.
  SetAccessibleAnnouncer([&heard](QAccessibleEvent& event) {
    if (event.type() == QAccessible::NameChanged && event.accessibleInterface() != nullptr) {
      heard << event.accessibleInterface()->text(QAccessible::Name);
    }
  });
  QAccessibleInterface* bar = Of(window->SB);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->childCount(), 2);
  OpenArchive({{"UNITS.STR", BytesOf("abc")}});
  ClickRow(0);
  EXPECT_EQ(Panel(bar, 0)->text(QAccessible::Name), "UNITS.STR Text Entry");
  EXPECT_EQ(Panel(bar, 0)->role(), QAccessible::StaticText);
  EXPECT_EQ(Panel(bar, 1)->text(QAccessible::Name), "3 bytes");
  // An assistive tool walks from child to parent as well as down, so both directions have to
  // agree.
  EXPECT_EQ(Panel(bar, 0)->parent(), bar);
  EXPECT_EQ(bar->indexOfChild(Panel(bar, 1)), 1);
  EXPECT_TRUE(heard.contains("UNITS.STR Text Entry")) << heard.join(u'|').toStdString();
  EXPECT_TRUE(heard.contains("3 bytes")) << heard.join(u'|').toStdString();

  // Only a change is told.
  heard.clear();
  // Panel 1 already holds this text, so setting it again must stay silent.
  window->SB->SetPanelText(1, "3 bytes");
  EXPECT_TRUE(heard.isEmpty());
  window->SB->SetProgressMode(true);
  window->SB->SetProgressPercent(65);
  // Turning progress mode on announces 0% by itself, and the percentage then adds the second text.
  // Exactly these two are expected, in this order.
  EXPECT_EQ(heard.join(u'|'), "Press [ESC] to Abort: 0%|Press [ESC] to Abort: 65%");
}

}  // namespace
}  // namespace tarvex::testing
