/*
 * Checks that the window keeps up with the archive after commands that change or replace it: text,
 * picture, selection, filter, status and the wording of Undo. Most tests write small archives,
 * queue the answers for the file dialogs, run menu actions and compare what is shown with the
 * bytes on disk. Packs are built from one archive and applied to another with the same entry
 * names, so a changed entry shows where its content came from. The fixture sets the undo history
 * before an archive is opened, as the Undo tests depend on it.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "archive/undo_history.h"
#include "archive/war_file.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// The format is fixed because QImage comparison also compares formats; Shown() converts to the
// same one.
QImage Filled(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  return picture;
}

// The window after commands that change the archive: what it shows and what Undo offers.
class ViewFollowsTest : public TWindowTest {
 protected:
  ViewFollowsTest() { state.History = std::make_shared<TUndoHistory>(temp.file("cache")); }
  void Trigger(QAction* action) {
    window->Command([action] { action->trigger(); });
  }
  // Builds a pack of every entry of the open archive through F6.
  void BuildPack(const std::string& pack) {
    window->LV->selectAll();
    // The path is queued first, since the dialog asks for it while the action is still running.
    services->saveFiles.push_back(QString::fromStdString(pack));
    Trigger(window->M_SaveQVKUpdatePack);
  }
  void ApplyPack(const std::string& pack) {
    services->openFiles.push_back(QString::fromStdString(pack));
    Trigger(window->M_LoadQVKUpdatePack);
  }
  QImage Shown() const { return window->img->Picture().convertToFormat(QImage::Format_RGB32); }
  // Edit > Undo as the menu shows it when it opens.
  void OpenEditMenu() { emit window->M_Edit->aboutToShow(); }
};

// Sorted by name, so that the entry's row is not its index in the directory.
TEST_F(ViewFollowsTest, UndoOfATextUpdateShowsTheRestoredText) {
  const std::string archive =
      OpenArchive({{"ZED.DAT", BytesOf("z")}, {"NOTE.STR", BytesOf("abc")}});
  // By name NOTE.STR moves to row 0 while its index in the directory stays 1. Code that mixes up
  // the two would restore or show ZED.DAT.
  window->SetSortOrder(TSortOrder::Name);
  ClickRow(RowOf("NOTE.STR"));
  window->M->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->M, "d");
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  ASSERT_EQ(EntryBytesOf(archive, 1), BytesOf("abcd"));

  Trigger(window->M_Undo);
  EXPECT_EQ(Status(), "NOTE.STR restored");
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("abc"));
  EXPECT_EQ(window->M->toPlainText(), "abc");
  EXPECT_FALSE(window->M->isReadOnly()) << "the restored text can be edited again";
  // TextEntry and SelectedEntries speak of directory indices, so 1 is expected although the row is
  // 0.
  EXPECT_EQ(window->TextEntry(), std::optional<std::int32_t>(1));
  EXPECT_EQ(window->SelectedEntries(), std::vector<std::int32_t>{1});
}

// The picture on display when F9 replaces it is the new one; an abort leaves no percentage.
TEST_F(ViewFollowsTest, AnAppliedPackShowsTheChangedPictureAnew) {
  // Both pictures have the same size, so a view refreshed only on a change of size would still
  // show blue.
  const QImage red = Filled(8, 8, qRgb(255, 0, 0));
  const QImage blue = Filled(8, 8, qRgb(0, 0, 255));
  OpenArchive({{"PIC.BMP", FileOf(red)}, {"B.DAT", BytesOf("new")}}, "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  BuildPack(pack);
  OpenArchive({{"PIC.BMP", FileOf(blue)}, {"B.DAT", BytesOf("old")}}, "WAR2.DIR");
  ClickRow(RowOf("PIC.BMP"));
  // Makes sure the old picture is really on display; otherwise a red one afterwards would not
  // prove a refresh.
  ASSERT_EQ(Shown(), blue);
  ApplyPack(pack);
  ASSERT_EQ(Status(), "Tarvanix WAR file Updated!");
  EXPECT_EQ(Shown(), red);
  // Asked by entry index as well, so that the widget and the window's own record of the picture
  // agree.
  EXPECT_EQ(window->ShownPictureOf(0).convertToFormat(QImage::Format_RGB32), red);
}

TEST_F(ViewFollowsTest, AnAbortedPackLeavesNoPercentage) {
  std::vector<TNewEntry> entries;
  for (int i = 0; i < 4; ++i) entries.push_back({"E" + std::to_string(i) + ".DAT", BytesOf("n")});
  OpenArchive(entries, "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  BuildPack(pack);
  OpenArchive(entries, "WAR2.DIR");
  // Set up before ApplyPack, because the key has to be pressed while the pack is being applied.
  // The percentage is tested together with ProgressMode, so a value left from building the pack
  // does not set it off.
  TActWhen escape([&] { return window->SB->ProgressMode() && state.ProgressPercent >= 62; },
                  [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
  ApplyPack(pack);
  // Without this, a pack that ran to its end unseen would look like a fault in the abort itself.
  ASSERT_TRUE(escape.Acted());
  EXPECT_EQ(Status(), "ABORTED!");
  EXPECT_EQ(SizePanel(), "");
}

// The find field and the status tell the same: what was looked for, in the archive open now.
TEST_F(ViewFollowsTest, TheFindFieldAndTheStatusAgree) {
  OpenArchive({{"A.DAT", BytesOf("a")}, {"B.DAT", BytesOf("b")}, {"C.STR", BytesOf("c")}});
  window->E_Filter->setFocus();
  QTest::keyClicks(window->E_Filter, "*.DAT");
  ASSERT_EQ(Status(), "2 of 3 entries");
  // Escape in the field clears the filter, and the status goes from "2 of 3 entries" back to the
  // count of the whole archive.
  QTest::keyClick(window->E_Filter, Qt::Key_Escape);
  EXPECT_EQ(window->FilterText(), "");
  EXPECT_EQ(Status(), "3 Entry Found");

  // This filter is still set when the next archive opens. Carried over, it would match neither
  // X.STR nor Y.STR and the list would be empty.
  QTest::keyClicks(window->E_Filter, "A.DAT");
  ASSERT_EQ(window->VisibleEntryCount(), 1);
  OpenArchive({{"X.STR", BytesOf("x")}, {"Y.STR", BytesOf("y")}}, "WAR2.DIR");
  EXPECT_EQ(window->FilterText(), "");
  EXPECT_EQ(window->VisibleEntryCount(), 2);
  EXPECT_EQ(Status(), "2 Entry Found");
}

// One Undo takes back one command, however many steps it wrote in, and the menu says which.
TEST_F(ViewFollowsTest, UndoNamesTheCommandItTakesBackWhole) {
  std::vector<TNewEntry> source;
  std::vector<TNewEntry> target;
  // More entries than one group of writes holds.
  for (int i = 0; i < 300; ++i) {
    // Counting from 100 gives names of equal length, E100.DAT to E399.DAT, so their order by name
    // is also their order by number.
    const std::string name = "E" + std::to_string(100 + i) + ".DAT";
    source.push_back({name, BytesOf("new")});
    target.push_back({name, BytesOf("old")});
  }
  // NOTE.STR gets index 300, behind the 300 entries that the pack replaces, and the pack does not
  // hold it.
  target.push_back({"NOTE.STR", BytesOf("abc")});
  OpenArchive(source, "WAR1.DIR");
  const std::string pack = temp.file("MOD.QVK");
  BuildPack(pack);
  const std::string archive = OpenArchive(target, "WAR2.DIR");
  // Building a pack from the first archive leaves nothing to undo in the second.
  EXPECT_FALSE(window->M_Undo->isEnabled());
  EXPECT_EQ(window->M_Undo->toolTip(), "Nothing to undo");

  ClickRow(RowOf("NOTE.STR"));
  window->M->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->M, "d");
  // Unwritten typing comes first in Undo; once Update has written it, the item names the Update
  // instead.
  EXPECT_EQ(window->M_Undo->text(), "&Undo Typing");
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  EXPECT_EQ(window->M_Undo->text(), "&Undo Update NOTE.STR");
  ApplyPack(pack);
  ASSERT_EQ(Status(), "Tarvanix WAR file Updated!");
  OpenEditMenu();
  EXPECT_TRUE(window->M_Undo->isEnabled());
  EXPECT_EQ(window->M_Undo->text(), "&Undo Load QVK Update Pack (300 entries)");

  window->LV->setFocus();
  QTest::keyClick(window->LV, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "Load QVK Update Pack (300 entries) undone");
  // The first and last entries and two neighbours in the middle: an undo that took back just one
  // group of writes would leave "new" in some of them.
  for (const int index : {0, 255, 256, 299}) {
    EXPECT_EQ(EntryBytesOf(archive, index), BytesOf("old")) << index;
  }
  EXPECT_EQ(EntryBytesOf(archive, 300), BytesOf("abcd")) << "the Update before stays";
  // With the pack undone its 300 entries no longer count as written; just the earlier Update of
  // NOTE.STR remains.
  EXPECT_EQ(window->WrittenEntries(), std::set<std::int32_t>{300});
  EXPECT_EQ(window->M_Undo->text(), "&Undo Update NOTE.STR");

  // Another program changes what the Update wrote: Undo would overwrite it.
  state.WarStream->WriteAt(state.WarEntries[300].Offset, BytesOf("X"));
  // The write went straight to the stream, past the window's commands, so the menu is opened again
  // before its item is read.
  OpenEditMenu();
  EXPECT_FALSE(window->M_Undo->isEnabled());
  EXPECT_EQ(window->M_Undo->toolTip(),
            "NOTE.STR was changed by another program since; Undo would overwrite that change");
}

TEST_F(ViewFollowsTest, ARelativePathFromTheCommandLineIsStoredInFull) {
  const std::string archive = temp.file("work/WAR1.DIR");
  std::filesystem::create_directories(temp.file("work"));
  WriteArchive(archive, {{"A.DAT", BytesOf("a")}});
  // The current folder belongs to the whole process. It is put back right after the open, before
  // the checks, so that later tests are not affected.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(temp.path())));
  window->OpenArchiveFile(QStringLiteral("work/WAR1.DIR"));
  QDir::setCurrent(before);
  // Compared as paths, so a doubled separator would make no difference.
  EXPECT_EQ(std::filesystem::path(state.WarFileName), std::filesystem::path(archive));
  EXPECT_EQ(Status(), "1 Entry Found");
}

TEST_F(ViewFollowsTest, PastedTextEndingWithALineBreakAddsJustItsLines) {
  OpenArchive({{"NOTE.STR", BytesOf("first")}});
  window->activateWindow();
  // Keyboard focus takes effect in an active window only, and activation may arrive later than the
  // call.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ClickRow(RowOf("NOTE.STR"));
  window->M->setFocus();
  // One text ends with a line feed, the other with a carriage return and line feed. Either break
  // ends its line without adding an empty one, so "first" is followed by two lines, not four.
  for (const char* text : {"alpha\n", "beta\r\n"}) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    QTest::keyClick(window->M, Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(window->M->Lines(), QStringList({"first", "alpha", "beta"}));
}

TEST_F(ViewFollowsTest, AnExtractWithRefusedEntriesEndsByNamingThem) {
  const std::string folder = temp.file("out");
  std::filesystem::create_directories(folder);
  // The link points to a file that does not exist. Writing through it would create that file,
  // which the last check of the test rules out.
  std::filesystem::create_symlink(temp.file("elsewhere"), folder + "/UNITS.STR");
  OpenArchive({{"A.DAT", BytesOf("a")}, {"UNITS.STR", BytesOf("u")}, {"C.DAT", BytesOf("c")}});
  window->LV->selectAll();
  // One answer serves all three entries: A.DAT takes the given path, the others go into the same
  // folder under their own names.
  services->saveFiles.push_back(QString::fromStdString(folder + "/A.DAT"));
  Trigger(window->M_ExtractSelectedFiles);
  // C.DAT comes after the refused entry, so its presence shows that the extract went on.
  EXPECT_EQ(ReadFileBytes(folder + "/C.DAT"), BytesOf("c"));
  EXPECT_EQ(Status(), "C.DAT Saved to C.DAT") << "each entry's own status stays";
  ASSERT_FALSE(services->messages.isEmpty());
  EXPECT_TRUE(services->messages.back().endsWith(
      "2 of 3 entries saved; UNITS.STR was not saved: it is a symbolic link"))
      << services->messages.back().toStdString();
  EXPECT_FALSE(std::filesystem::exists(temp.file("elsewhere")));
}

// Cancel at "Save changes to NOTE.STR?" leaves the editor as it was typed in: its text, its caret
// and selection, its own undo, and the view it was typed in.
TEST_F(ViewFollowsTest, CancelKeepsTheEditorAsTyped) {
  const std::string other = temp.file("OTHER.DIR");
  WriteArchive(other, {{"O.DAT", BytesOf("o")}});
  const std::string file = temp.file("x.dat");
  WriteFileBytes(file, BytesOf("x"));
  struct Row {
    const char* what;
    std::function<void()> act;
  };
  const Row rows[] = {
      {"View > Hex", [this] { Trigger(window->M_Hex); }},
      {"a click on the edited entry", [this] { ClickRow(0); }},
      {"a file dropped onto another entry",
       [&] { window->DropFiles({QString::fromStdString(file)}, 1); }},
      {"an archive opened by name",
       [&] { window->OpenArchiveFile(QString::fromStdString(other)); }},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The changes of the row before are dropped.
    services->threeWayAnswers = {TAnswer::No};
    // Each row starts from a fresh archive, and opening it is what asks about the text left over
    // from the row before.
    OpenArchive({{"NOTE.STR", BytesOf("abc\r\ndef")}, {"MAP.DAT", BytesOf("x")}},
                "W" + std::to_string(++run) + ".DIR");
    ClickRow(0);
    window->M->setFocus();
    window->M->moveCursor(QTextCursor::Start);
    window->M->moveCursor(QTextCursor::Right);
    QTest::keyClicks(window->M, "XY");
    // The typed text reads "aXYbc" with the caret at 3. Moving left with the anchor kept selects
    // "Y": position 2, anchor 3. Reloading the text would lose both, along with the editor's undo.
    window->M->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    const QTextCursor typed = window->M->textCursor();
    // Assigned rather than appended, so an answer that the open did not use up, as in the first
    // row, cannot be taken here.
    services->threeWayAnswers = {TAnswer::Cancel};
    row.act();
    EXPECT_EQ(services->questions.back(), "Tarvanix Data EX v0.97: Save changes to NOTE.STR?");
    EXPECT_EQ(window->M->toPlainText(), "aXYbc\ndef");
    EXPECT_EQ(window->M->textCursor().position(), typed.position());
    EXPECT_EQ(window->M->textCursor().anchor(), typed.anchor());
    EXPECT_TRUE(window->M->document()->isUndoAvailable());
    EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
    EXPECT_EQ(window->TextEntry(), std::optional<std::int32_t>(0));
    EXPECT_FALSE(window->M_Hex->isChecked());
    // No other archive may have been opened: the name must still be that of this row's own file.
    EXPECT_EQ(state.WarFileName, temp.file("W" + std::to_string(run) + ".DIR"));
  }
}

}  // namespace
}  // namespace tarvex::testing
