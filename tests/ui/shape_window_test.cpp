// Add Files..., Delete..., Rename, Move Up and Move Down in the real window: their keys act in the
// entry list only, each change is one step of Undo, and a read-only or foreign-journal archive is
// refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "archive/undo_history.h"
#include "support/file_io.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

class ShapeWindowTest : public TWindowTest {
 protected:
  // The base fixture is built first, so temp is usable here, and the history is in place before
  // SetUp opens the archive.
  ShapeWindowTest() { state.History = std::make_shared<TUndoHistory>(temp.file("cache")); }

  // The window has to be active before a test sends keys: setFocus and QApplication::focusWidget
  // work on the active window. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    archive = OpenArchive({{"FIRST.STR", BytesOf("first")},
                           {"TITLE.BMP", BytesOf("BMbits")},
                           {"LAST.DAT", BytesOf("last")}});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // The names the list shows, in its order.
  std::string Rows() const {
    // A bar follows each name, the last one too, so an expected string ends in a bar and an empty
    // list gives an empty string.
    std::string rows;
    for (int row = 0; row < window->LV->count(); ++row) {
      rows += window->LV->item(row)->text().toStdString() + "|";
    }
    return rows;
  }
  // The focus is set before the key because shortcuts are matched against the focused widget; that
  // is what tells a key meant for the list from one typed into the text editor.
  void Key(QWidget* on, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    on->setFocus();
    QTest::keyClick(on, key, modifiers);
  }
  // Unlike Key, this leaves the focus where it is; the tests call it after a Key on the list.
  void Undo() { QTest::keyClick(window->LV, Qt::Key_Z, Qt::ControlModifier); }

  std::string archive;
};

TEST_F(ShapeWindowTest, DeleteAsksNamingTheEntriesAndUndoBringsThemBack) {
  ClickRow(RowOf("FIRST.STR"));
  ClickRow(RowOf("LAST.DAT"), Qt::ControlModifier);
  // The question is still recorded when the answer is no, so its wording can be checked while the
  // list stays as it was.
  services->answer = false;
  Key(window->LV, Qt::Key_Delete);
  ASSERT_EQ(services->questions.size(), 1);
  EXPECT_EQ(services->questions[0].toStdString(),
            std::string(ProductTitle) +
                ": Delete these 2 entries from the archive?\nFIRST.STR\nLAST.DAT");
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|");

  // The refusal keeps both rows selected, so the second Del needs no new clicks.
  services->answer = true;
  Key(window->LV, Qt::Key_Delete);
  EXPECT_EQ(Rows(), "TITLE.BMP|");
  EXPECT_EQ(Status(), "2 entries deleted");
  // The step is named after the first entry deleted plus a count of the others: two entries give
  // "and 1 more".
  EXPECT_EQ(window->M_Undo->text(), "&Undo Delete FIRST.STR and 1 more");
  Undo();
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|");
  EXPECT_EQ(Status(), "Delete FIRST.STR and 1 more undone");
  // Undo has to bring back the bytes as well as the names, and at the old place: LAST.DAT is entry
  // 2 again in the file.
  EXPECT_EQ(EntryBytesOf(archive, 2), BytesOf("last"));
}

// Del typed into the text editor deletes a character there, and Ins, F2 and Alt+Up do nothing to
// the archive either.
TEST_F(ShapeWindowTest, TheKeysActOnlyInTheList) {
  ClickRow(RowOf("FIRST.STR"));
  // Opening the archive already used a dialog, so the count is taken here and compared later; Ins
  // in the editor must add none.
  const std::size_t dialogs = services->opened.size();
  window->M->moveCursor(QTextCursor::Start);
  // The entry on display is the first, so Alt+Down is the direction that would show in the order
  // of the rows if the key reached the list.
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_Insert, Qt::NoModifier},
        std::pair{Qt::Key_F2, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier}}) {
    Key(window->M, key, modifiers);
  }
  // Of the four keys only Del leaves a trace: with the cursor at the start it takes the "f" from
  // "first".
  EXPECT_EQ(window->M->toPlainText(), "irst");
  EXPECT_TRUE(services->questions.isEmpty());
  EXPECT_EQ(services->opened.size(), dialogs);
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|");
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no row is edited";
}

TEST_F(ShapeWindowTest, MoveUpAndDownEachUndoable) {
  ClickRow(RowOf("LAST.DAT"));
  Key(window->LV, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Rows(), "FIRST.STR|LAST.DAT|TITLE.BMP|");
  // Entries are counted from 0 in this text: LAST.DAT went from entry 2 to entry 1, the second
  // row.
  EXPECT_EQ(Status(), "LAST.DAT moved to entry 1");
  Key(window->LV, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Rows(), "LAST.DAT|FIRST.STR|TITLE.BMP|");
  // At the top it goes no further, and writes nothing.
  Key(window->LV, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Rows(), "LAST.DAT|FIRST.STR|TITLE.BMP|");
  Key(window->LV, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Rows(), "FIRST.STR|LAST.DAT|TITLE.BMP|");
  // The moved entry stays the current one, which is why the key can be pressed again without
  // another click.
  EXPECT_EQ(window->LV->currentItem()->text(), "LAST.DAT");
  // Four keys were pressed but three moved something. The steps come back last first: the move
  // down, then the move from 1 to 0, then the one from 2 to 1.
  for (const char* rows : {"LAST.DAT|FIRST.STR|TITLE.BMP|", "FIRST.STR|LAST.DAT|TITLE.BMP|",
                           "FIRST.STR|TITLE.BMP|LAST.DAT|"}) {
    Undo();
    EXPECT_EQ(Rows(), rows);
  }
  // Three undos empty the history, so the Alt+Up at the top left no step behind.
  EXPECT_FALSE(window->M_Undo->isEnabled());
}

TEST_F(ShapeWindowTest, RenameIsEditedInTheList) {
  ClickRow(RowOf("TITLE.BMP"));
  Key(window->LV, Qt::Key_F2);
  // The list makes its editor as a child widget and gives it the focus, so the focused widget is
  // the way to reach it.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << "F2 opens the row's name for editing";
  // Without this the typed letters could be added to the old name instead of replacing it.
  editor->selectAll();
  QTest::keyClicks(editor, "PICTURE.BMP");
  QTest::keyClick(editor, Qt::Key_Return);
  // Qt's item delegate commits the editor through a queued call after Return, so the event loop
  // must turn before the new name can be seen in the row or the file.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Rows(), "FIRST.STR|PICTURE.BMP|LAST.DAT|");
  EXPECT_EQ(Status(), "TITLE.BMP renamed to PICTURE.BMP");
  // Read from the file, since the row alone would not show that the new name was written.
  EXPECT_EQ(RecordInFile(archive, 1).NameText(), "PICTURE.BMP");

  // A name the archive has is refused, and the row shows the name as it stands.
  Key(window->LV, Qt::Key_F2);
  // A new F2 opens a new editor; the pointer from the first rename must not be used again.
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "LAST.DAT");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(services->errors.size(), 1);
  EXPECT_NE(services->errors[0].indexOf("already has an entry named LAST.DAT"), -1);
  EXPECT_EQ(Rows(), "FIRST.STR|PICTURE.BMP|LAST.DAT|");

  // One Undo goes straight back to TITLE.BMP, so the refused rename added no step.
  Undo();
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|");
}

TEST_F(ShapeWindowTest, AddFilesAppendsEntriesAndUndoTakesThemAway) {
  const std::string file = temp.file("NEW.WAV");
  WriteFileBytes(file, BytesOf("RIFFsound"));
  // openFiles holds the answers of the file dialog in advance; Ins takes this one as the user's
  // choice.
  services->openFiles.push_back(QString::fromStdString(file));
  Key(window->LV, Qt::Key_Insert);
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|NEW.WAV|");
  EXPECT_EQ(Status(), "NEW.WAV added");
  // The new entry goes behind entries 0 to 2 and so gets number 3.
  EXPECT_EQ(EntryBytesOf(archive, 3), BytesOf("RIFFsound"));
  EXPECT_EQ(window->LV->currentItem()->text(), "NEW.WAV");
  // The same file again: its name is taken.
  services->openFiles.push_back(QString::fromStdString(file));
  Key(window->LV, Qt::Key_Insert);
  ASSERT_EQ(services->errors.size(), 1);
  EXPECT_NE(services->errors[0].indexOf("import the file into it"), -1);
  // A single Undo removes NEW.WAV, which shows that the refused second try is not in the history.
  // The bytes of entry 0 are checked too, as taking the last entry away must leave the others
  // whole.
  Undo();
  EXPECT_EQ(Rows(), "FIRST.STR|TITLE.BMP|LAST.DAT|");
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("first"));
}

// A journal every user may write is left alone by the open: no change of the shape is written
// while it is there, and the error box says why.
TEST_F(ShapeWindowTest, AForeignJournalIsRefused) {
  const std::string path = temp.file("WAR2.DIR");
  // The archive is written and opened by hand here because the journal has to lie beside it before
  // the open.
  WriteArchive(path, {{"NOTE.STR", BytesOf("abc")}, {"MORE.DAT", BytesOf("x")}});
  const std::string journal = path + "-journal";
  WriteFileBytes(journal, BytesOf("planted"));
  namespace fs = std::filesystem;
  // Everything but the execute bits gives read and write to owner, group and others, which makes
  // the journal one that every user may write.
  fs::permissions(journal, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                               ~fs::perms::others_exec);
  services->answer = false;  // not set aside
  services->openFiles.push_back(QString::fromStdString(path));
  window->Command([this] { window->OpenWarDIR(); });
  // Taken after the open, so the comparison at the end covers just the three keys pressed below.
  const std::vector<std::uint8_t> before = ReadFileBytes(path);
  ClickRow(RowOf("MORE.DAT"));
  Key(window->LV, Qt::Key_Up, Qt::AltModifier);
  Key(window->LV, Qt::Key_F2);
  services->openFiles.push_back(QString::fromStdString(path));
  Key(window->LV, Qt::Key_Insert);
  // One error each for Alt+Up, F2 and Ins: the journal blocks moving, renaming and adding alike,
  // and none of them fails silently.
  ASSERT_EQ(services->errors.size(), 3);
  for (const QString& error : services->errors) {
    EXPECT_NE(error.indexOf("no change can be written while it is there"), -1)
        << error.toStdString();
  }
  EXPECT_EQ(Rows(), "NOTE.STR|MORE.DAT|");
  EXPECT_EQ(ReadFileBytes(path), before);
}

}  // namespace
}  // namespace tarvex::testing
