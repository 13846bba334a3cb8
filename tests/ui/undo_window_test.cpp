/*
 * Drives Undo through the window and checks the archive's bytes, the editor and the status
 * together. An undo history is put into the shared state before an archive is opened; clicks on
 * Update then add steps, which Ctrl+Z or the menu item takes back, newest first. Typing that was
 * not written back has to be undone before a written step is touched.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "archive/undo_history.h"
#include "testsupport/archive_files.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

class UndoWindowTest : public TWindowTest {
 protected:
  // The history keeps its data in a folder of the test's own temporary directory, away from the
  // archive.
  UndoWindowTest() { state.History = std::make_shared<TUndoHistory>(temp.file("cache")); }
  void Undo() {
    window->Command([this] { window->M_Undo->trigger(); });
  }
};

TEST_F(UndoWindowTest, UndoPutsBackEachUpdateInTurn) {
  const std::string archive =
      OpenArchive({{"TITLE.BMP", BytesOf("BM....")}, {"NOTE.STR", BytesOf("abc\r\ndef")}});
  ClickRow(RowOf("NOTE.STR"));
  window->M->setFocus();
  window->M->moveCursor(QTextCursor::Start);
  QTest::keyClick(window->M, Qt::Key_Delete);
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  // The caret is still at the start after the first Update, so this text lands in front of "bc".
  QTest::keyClicks(window->M, "longer than before");
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  ASSERT_EQ(EntryBytesOf(archive, 1), BytesOf("longer than beforebc\r\ndef"));

  // Nothing is typed since the last Update, so the key reaches the archive's history and not the
  // editor's.
  QTest::keyClick(window->M, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("bc\r\ndef"));
  EXPECT_EQ(window->M->toPlainText(), "bc\ndef") << "the entry on display shows its old text";
  Undo();
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("abc\r\ndef"));
  EXPECT_FALSE(window->M_Undo->isEnabled());
  EXPECT_EQ(window->M_Undo->toolTip(), "Nothing to undo");
  // Nothing of it was ever beside the archive.
  EXPECT_FALSE(std::filesystem::exists(archive + "-journal"));
}

TEST_F(UndoWindowTest, TypingNotWrittenBackIsUndoneFirst) {
  const std::string archive = OpenArchive({{"NOTE.STR", BytesOf("abc")}});
  ClickRow(RowOf("NOTE.STR"));
  window->M->setFocus();
  window->M->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->M, "d");
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  ASSERT_EQ(EntryBytesOf(archive, 0), BytesOf("abcd"));
  // Typed after the Update and left unwritten: the first Ctrl+Z must stop at "abcd", the second
  // goes back to "abc".
  QTest::keyClicks(window->M, "xyz");

  QTest::keyClick(window->M, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->M->toPlainText(), "abcd") << "the typing goes, not the written change";
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("abcd"));
  QTest::keyClick(window->M, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("abc"));
}

}  // namespace
}  // namespace tarvex::testing
