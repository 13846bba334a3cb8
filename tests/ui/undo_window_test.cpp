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
  QTest::keyClicks(window->M, "longer than before");
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  ASSERT_EQ(EntryBytesOf(archive, 1), BytesOf("longer than beforebc\r\ndef"));

  QTest::keyClick(window->M, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("bc\r\ndef"));
  EXPECT_EQ(window->M->toPlainText(), "bc\ndef") << "the entry on display shows its old text";
  Undo();
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("abc\r\ndef"));
  Undo();
  EXPECT_EQ(Status(), "Nothing to undo");
  // Nothing of it was ever beside the archive.
  EXPECT_FALSE(std::filesystem::exists(archive + "-journal"));
}

}  // namespace
}  // namespace tarvex::testing
