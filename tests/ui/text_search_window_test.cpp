/*
 * Searches the entries of an open archive through the search panel and follows a hit back into the
 * text editor. A search runs in pieces from the event loop, so Find starts it as a user would,
 * pumps events until it ends and returns the hits as strings. The panel is made on first use and
 * then kept, so its fields and hits carry over between steps of a test. Showing a hit changes the
 * window's entry and the editor's selection, while a write or another archive makes the results
 * out of date.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include "testsupport/archive_files.h"
#include "ui/text_editor.h"
#include "ui/text_search_panel.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// The entries differ in letter case and kind: C.DAT holds the word but is not a text entry, and
// the byte C9 in D.MIS tries a letter beyond ASCII. They are entries 0 to 3 in this order.
class TextSearchWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    OpenArchive({{"A.STR", BytesOf("Knight\r\nthe knight rides\r\nend")},
                 {"B.TIP", BytesOf("no match here")},
                 {"C.DAT", BytesOf("knight in data")},
                 {"D.MIS", BytesOf("\xC9 KNIGHT")}});
  }

  // The menu item is triggered only when there is no panel yet; later calls return the same one.
  TTextSearchPanel& Panel() {
    if (!window->TextSearch) window->Command([this] { window->M_FindInTexts->trigger(); });
    EXPECT_NE(window->TextSearch, nullptr);
    return *window->TextSearch;
  }

  // Searches as the user does, and lets the window's events through until the search is done.
  QStringList Find(const QString& text, bool matchCase = false, bool allEntries = false) {
    TTextSearchPanel& panel = Panel();
    // Both boxes are set on each call, so no choice is left over from the search before.
    panel.PatternField->setText(text);
    panel.MatchCase->setChecked(matchCase);
    panel.AllEntries->setChecked(allEntries);
    QTest::keyClick(panel.PatternField, Qt::Key_Return);
    // The limit of 1000 turns makes a search that never ends fail at the check below instead of
    // hanging the test.
    for (int i = 0; i < 1000 && panel.Searching(); ++i) QApplication::processEvents();
    EXPECT_FALSE(panel.Searching());
    QStringList rows;
    for (int row = 0; row < panel.Hits->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = panel.Hits->topLevelItem(row);
      rows << item->text(0) + u':' + item->text(1) + u':' + item->text(2);
    }
    return rows;
  }
};

TEST_F(TextSearchWindowTest, ListsTheLinesOfTextEntriesThatHoldTheText) {
  window->Command([this] { window->M_FindInTexts->trigger(); });
  ASSERT_NE(window->TextSearch, nullptr);
  EXPECT_TRUE(window->TextSearch->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), window->TextSearch->PatternField);
  EXPECT_EQ(window->M_FindInTexts->shortcut(), QKeySequence("Ctrl+Shift+F"));

  // Hits come in archive order and then by line, with lines counted from 1. Case is ignored by
  // default, and C.DAT is passed over.
  EXPECT_EQ(Find("knight"),
            (QStringList{"A.STR:1:Knight", "A.STR:2:the knight rides", "D.MIS:1:\u00C9 KNIGHT"}));
  // A.STR gives two lines and D.MIS one: three lines in two entries.
  EXPECT_EQ(Panel().Summary->text(), "Lines found: 3, entries: 2");
  EXPECT_EQ(Find("knight", true), (QStringList{"A.STR:2:the knight rides"}));
  EXPECT_EQ(Find("\u00E9 k"), (QStringList{"D.MIS:1:\u00C9 KNIGHT"})) << "8-bit letters fold";
  EXPECT_EQ(Find("knight", true, true),
            (QStringList{"A.STR:2:the knight rides", "C.DAT:1:knight in data"}));
  EXPECT_TRUE(Find("bishop").isEmpty());
  EXPECT_EQ(Panel().Summary->text(), "Not found");
  // An empty pattern and one with no 8-bit form are not searched for; the summary tells the user
  // why.
  Find("");
  EXPECT_EQ(Panel().Summary->text(), "Type the text to find");
  Find(QString(QChar(0x263A)));
  EXPECT_EQ(Panel().Summary->text(), "The text holds characters outside the 8-bit code page");
}

TEST_F(TextSearchWindowTest, AClickShowsTheEntryWithTheMatchSelected) {
  // The filter hides A.STR and the others in the list but does not narrow the search, which still
  // finds all three lines.
  window->SetFilterText("D*");
  ASSERT_EQ(Find("KNIGHT").size(), 3);
  TTextSearchPanel& panel = Panel();
  QTreeWidgetItem* second = panel.Hits->topLevelItem(1);
  // The row must be in sight first, or the click could fall outside the viewport and hit nothing.
  panel.Hits->scrollToItem(second);
  QTest::mouseClick(panel.Hits->viewport(), Qt::LeftButton, Qt::NoModifier,
                    panel.Hits->visualItemRect(second).center());
  EXPECT_EQ(window->FilterText(), "") << "the filter hid the entry";
  EXPECT_EQ(window->TextEntry(), 0);
  EXPECT_EQ(Status(), "A.STR Text Entry");
  const QTextCursor cursor = window->M->textCursor();
  EXPECT_EQ(cursor.selectedText(), "knight");
  EXPECT_EQ(cursor.block().blockNumber(), 1);

  panel.ShowRow(2);
  EXPECT_EQ(window->TextEntry(), 3);
  EXPECT_EQ(window->M->textCursor().selectedText(), "KNIGHT");

  // Another archive: the lines listed belonged to the one before.
  OpenArchive({{"OTHER.STR", BytesOf("knight")}}, "WAR2.DIR");
  EXPECT_EQ(panel.Hits->topLevelItemCount(), 0);
  EXPECT_EQ(Find("knight"), (QStringList{"OTHER.STR:1:knight"}));
}

// A hit in another entry asks first about the edits of the text on display, as a click on the
// list does: Cancel stays with the edited text, No shows the hit.
TEST_F(TextSearchWindowTest, AHitElsewhereAsksAboutUnsavedEdits) {
  ASSERT_EQ(Find("knight").size(), 3);
  TTextSearchPanel& panel = Panel();
  panel.ShowRow(2);
  ASSERT_EQ(window->TextEntry(), 3);
  // Deleting the first character leaves " KNIGHT" and enables the update button, the sign of an
  // unsaved edit.
  window->M->moveCursor(QTextCursor::Start);
  QTest::keyClick(window->M, Qt::Key_Delete);
  ASSERT_TRUE(window->B_UpdateTxt->isEnabled());

  services->threeWayAnswers = {TAnswer::Cancel};
  panel.ShowRow(1);
  EXPECT_EQ(services->questions.size(), 1);
  EXPECT_EQ(window->TextEntry(), 3);
  EXPECT_EQ(window->M->toPlainText(), " KNIGHT") << "the edit stays";

  services->threeWayAnswers = {TAnswer::No};
  panel.ShowRow(1);
  EXPECT_EQ(window->TextEntry(), 0);
  EXPECT_EQ(window->M->textCursor().selectedText(), "knight");
  EXPECT_EQ(EntryBytesOf(state.WarFileName, 3), BytesOf("\xC9 KNIGHT")) << "nothing written";
}

TEST_F(TextSearchWindowTest, AWriteStopsARunningSearch) {
  std::string big;
  while (big.size() < 4 * 1024 * 1024) big += "some line of text\r\n";
  // The word stands behind 4 MiB of other lines, so the search is still under way, with nothing
  // found, when it is stopped.
  OpenArchive({{"BIG.STR", BytesOf(big + "knight")}, {"SMALL.STR", BytesOf("x")}}, "WAR3.DIR");
  TTextSearchPanel& panel = Panel();
  panel.PatternField->setText("knight");
  // StartSearch is called directly, since Find would wait for the end.
  panel.StartSearch();
  ASSERT_TRUE(panel.Searching());
  // The write is reported for entry 1, not for the big entry 0.
  window->EntriesWritten({1});
  EXPECT_FALSE(panel.Searching());
  EXPECT_EQ(panel.Summary->text(),
            "Search stopped: the archive changed. Lines found: 0, entries: 0");
}

}  // namespace
}  // namespace tarvex::testing
