/*
 * Checks that menu items, toolbar buttons and shortcuts of the main window lead to the right
 * command handler, and that captions, order and hints are as expected. A window subclass replaces
 * the handlers with ones that log a name, so the tests see which command was reached without
 * running it; the fixture hands out that log and empties it after each look. Undo is disabled
 * without something to undo, so tests that reach it first write a real change to a temporary
 * archive. The last test swaps in the plain window, because it needs what the real home page and
 * mail handlers do.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "widgets/about_box.h"
#include "widgets/active_label.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// The real window, with every command handler recording that it was reached (and by whom).
class TRecordingMain : public TF_Main {
 public:
  using TF_Main::TF_Main;
  // Handler names in the order they ran. Reached() empties the list, so it holds only what ran
  // since the last check.
  QStringList reached;

  void OpenWarDIR() override { reached << "OpenWarDIR"; }
  void ImportEntry() override { reached << "ImportEntry"; }
  void ExtractEntry() override { reached << "ExtractEntry"; }
  void UndoChange() override { reached << "UndoChange"; }
  // The sender's object name is logged because menu and toolbar share this handler: the menu item
  // gives "Copy2Clipboard:M_Copy", the toolbar button "Copy2Clipboard:SB_COPY".
  void Copy2Clipboard(QObject* sender) override {
    reached << "Copy2Clipboard:" + sender->objectName();
  }
  void PasteClipboard(QObject* sender) override {
    reached << "PasteClipboard:" + sender->objectName();
  }
  void LoadUpdatePack() override { reached << "LoadUpdatePack"; }
  void SaveUpdatePack() override { reached << "SaveUpdatePack"; }
  void ShowInfo() override { reached << "ShowInfo"; }
  void GoToHomePage() override { reached << "GoToHomePage"; }
  void SendEMail() override { reached << "SendEMail"; }
  void ExitProc() override { reached << "ExitProc"; }
};

class CommandMapTest : public TWindowTest {
 protected:
  // Recording() casts without a check, so it and Reached() may be used only while the window is a
  // TRecordingMain, not after MakeWindow with another type.
  CommandMapTest() { MakeWindow<TRecordingMain>(); }
  TRecordingMain& Recording() { return static_cast<TRecordingMain&>(*window); }
  // Joins the log and clears it. A handler that ran twice gives "ShowInfo,ShowInfo" and one that
  // did not run gives an empty string, so comparing with a single name also proves that it ran
  // exactly once.
  QString Reached() {
    const QString last = Recording().reached.join(u',');
    Recording().reached.clear();
    return last;
  }
  // Gives null when no action has that object name, so tests assert on the result before they use
  // it.
  QAction* Action(const char* name) { return window->findChild<QAction*>(name); }
  // Undo is enabled only with a change to undo: one written past the recorded commands.
  void GiveUndoAChange() {
    // The history is in place before the archive is opened and written, so that the write has
    // somewhere to be recorded.
    state.History = std::make_shared<TUndoHistory>(temp.file("cache"));
    const std::string archive = temp.file("WAR1.DIR");
    WriteArchive(archive, {{"A.DAT", BytesOf("a")}});
    // The free function opens the archive; the window's own OpenWarDIR is overridden here and
    // would only log its name.
    tarvex::OpenWarDIR(state, *window, archive);
    const std::vector<std::uint8_t> bytes = BytesOf("b");
    // Entry 0, A.DAT, goes from "a" to "b", which is the change that Undo can take back.
    ASSERT_TRUE(UpdateWARfromStream(state, *window, 0, bytes));
    // A disabled action ignores trigger() and its shortcut, so the Undo rows in the tests depend
    // on this refresh.
    window->RefreshUndoAction();
    ASSERT_TRUE(window->M_Undo->isEnabled());
  }
};

// Triggers the actions directly, without opening a menu. Two items may share a handler: the two
// pastes are told apart by the logged sender, while M_About and M_Info both log plain "ShowInfo".
TEST_F(CommandMapTest, EveryMenuItemRunsItsHandler) {
  GiveUndoAChange();
  const std::pair<const char*, const char*> rows[] = {
      {"M_OpenWarDir", "OpenWarDIR"},
      {"ImporttoSelectedEntry1", "ImportEntry"},
      {"M_ExtractSelectedFiles", "ExtractEntry"},
      {"M_LoadQVKUpdatePack", "LoadUpdatePack"},
      {"M_SaveQVKUpdatePack", "SaveUpdatePack"},
      {"M_Exit", "ExitProc"},
      {"M_Undo", "UndoChange"},
      {"M_Copy", "Copy2Clipboard:M_Copy"},
      {"Paste1", "PasteClipboard:Paste1"},
      {"M_Paste", "PasteClipboard:M_Paste"},
      {"M_About", "ShowInfo"},
      {"M_Info", "ShowInfo"},
      {"M_HomePage", "GoToHomePage"},
      {"M_EMail", "SendEMail"},
  };
  for (const auto& [item, handler] : rows) {
    QAction* action = Action(item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    EXPECT_EQ(Reached(), handler) << item;
  }
}

TEST_F(CommandMapTest, FileAndEditMenusReadInOrder) {
  QStringList file;
  for (QAction* item : window->M_File->actions())
    file << (item->isSeparator() ? "-" : item->text());
  // Ampersands belong to the text, so the mnemonic letters are checked too. The two neighbouring
  // separators after Exit are both expected: actions() lists them separately, although QMenu by
  // default draws them as one.
  EXPECT_EQ(file.join(u'|'),
            "Open War*.Dir|-|&Import to Selected Entry|&Extract Selected Files|-|"
            "Load QVK Update Pack|Save QVK Update Pack|-|E&xit|"
            "-|Export Pictures as &PNG...|Import &Picture to Selected Entry...|Edit Ex&ternally|"
            "Export Pa&lette...|-|Compare &With...");
  QStringList edit;
  for (QAction* item : window->M_Edit->actions())
    edit << (item->isSeparator() ? "-" : item->text());
  EXPECT_EQ(edit.join(u'|'),
            "&Undo|-|&Copy|Paste|Stretch Paste|-|Find in &Texts...|-|&Add Files...|&Delete...|"
            "&Rename|Move U&p|Move Do&wn|-|Select C&hanged");
  QStringList bar;
  for (QAction* item : window->menuBar()->actions()) bar << item->text();
  EXPECT_EQ(bar.join(u'|'), "&File|&Edit|&View|About");
  EXPECT_EQ(window->M_About->menu(), nullptr) << "About is a command, not a submenu";
}

// The workbench's items go around the map: the View menu and the one shortcut added to a map
// item, Ctrl+O for Open, which keeps its caption.
TEST_F(CommandMapTest, TheViewMenuAndOpensShortcutGoAroundTheMap) {
  QStringList view;
  for (QAction* item : window->M_View->actions())
    view << (item->isSeparator() ? "-" : item->text());
  EXPECT_EQ(view.join(u'|'),
            "&Find...|&Sort by|-|&Fit to Window|&100 %|&200 %|&400 %|&800 %|Zoom &In|Zoom &Out|-|"
            "&Hex|&Details|&Thumbnails|-|&Palette|-|Only D&ifferences");
  QStringList sortBy;
  // The View menu above lists this submenu only by its caption, so its own items are read here.
  for (QAction* item : window->M_SortBy->actions()) {
    sortBy << (item->isSeparator() ? "-" : item->text());
  }
  EXPECT_EQ(sortBy.join(u'|'),
            "&Archive Order|&Name|&Size|&Kind|&Offset|&Written|-|&Reverse Order");
  EXPECT_TRUE(window->M_Details->isCheckable());
  EXPECT_FALSE(window->M_Details->isChecked());
  EXPECT_EQ(window->M_OpenWarDir->text(), "Open War*.Dir");
  EXPECT_EQ(window->M_OpenWarDir->shortcut(), QKeySequence("Ctrl+O"));
}

// Hidden items still have to exist with their captions, as three of them are triggered by name in
// EveryMenuItemRunsItsHandler. M_N3 has no handler in that table and is only checked to exist and
// be hidden.
TEST_F(CommandMapTest, TheFourAboutItemsExistAndAreNeverShown) {
  for (const char* name : {"M_Info", "M_N3", "M_HomePage", "M_EMail"}) {
    QAction* item = Action(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_FALSE(item->isVisible()) << name;
  }
  EXPECT_EQ(Action("M_EMail")->text(), "E-&Mail");
  EXPECT_EQ(Action("M_HomePage")->text(), "&Home Page");
}

TEST_F(CommandMapTest, ToolbarButtonsSitInOrderWithTheirHints) {
  struct Row {
    const char* name;
    int x;
    const char* hint;
    const char* handler;  // empty: a separator
  };
  // The buttons touch and are 23 pixels wide, separators included, so x is 23 times the position:
  // SB_COPY, at index 5, starts at 115.
  const Row rows[] = {
      {"SB_O", 0, "Open Tarvanix WAR*.DIR File", "OpenWarDIR"},
      {"SpeedButton3", 23, "", ""},
      {"sb_import", 46, "Import to Selected Entry (CTRL+I)", "ImportEntry"},
      {"SB_Export", 69, "Extract Entry (CTRL+E)", "ExtractEntry"},
      {"SpeedButton2", 92, "", ""},
      {"SB_COPY", 115, "Copy (CTRL+C)", "Copy2Clipboard:SB_COPY"},
      {"SB_PASTE", 138, "Paste (CTRL+V)", "PasteClipboard:SB_PASTE"},
      {"SB_SPASTE", 161, "Stretch Paste (CTRL+B)", "PasteClipboard:SB_SPASTE"},
      {"SpeedButton1", 184, "", ""},
      {"SB_HP", 207, "InterNet Home Page", "GoToHomePage"},
  };
  EXPECT_EQ(window->ToolBar->height(), 29);
  for (const Row& row : rows) {
    auto* button = window->ToolBar->findChild<QToolButton*>(row.name);
    ASSERT_NE(button, nullptr) << row.name;
    // mapTo gives the place relative to the toolbar even if the button sits in a widget nested
    // inside it.
    EXPECT_EQ(button->mapTo(window->ToolBar, QPoint(0, 0)), QPoint(row.x, 2)) << row.name;
    EXPECT_EQ(button->size(), QSize(23, 22)) << row.name;
    EXPECT_TRUE(button->autoRaise()) << row.name;
    EXPECT_EQ(button->toolTip(), row.hint) << row.name;
    // Separators here are disabled buttons with the text "|", so the click below is skipped for
    // them.
    if (*row.handler == 0) {
      EXPECT_FALSE(button->isEnabled()) << row.name;
      EXPECT_EQ(button->text(), "|");
      continue;
    }
    // Sent as mouse events rather than by calling the handler, so a disabled button or a missing
    // connection leaves the log empty and fails the row.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Reached(), row.handler) << row.name;
  }
}

TEST_F(CommandMapTest, ShortcutsActForTheWholeWindow) {
  GiveUndoAChange();
  const std::tuple<int, Qt::KeyboardModifiers, const char*> rows[] = {
      {Qt::Key_O, Qt::ControlModifier, "OpenWarDIR"},
      {Qt::Key_I, Qt::ControlModifier, "ImportEntry"},
      {Qt::Key_E, Qt::ControlModifier, "ExtractEntry"},
      {Qt::Key_F9, Qt::NoModifier, "LoadUpdatePack"},
      {Qt::Key_F6, Qt::NoModifier, "SaveUpdatePack"},
      {Qt::Key_C, Qt::ControlModifier, "Copy2Clipboard:M_Copy"},
      {Qt::Key_Z, Qt::ControlModifier, "UndoChange"},
      {Qt::Key_V, Qt::ControlModifier, "PasteClipboard:Paste1"},
      {Qt::Key_B, Qt::ControlModifier, "PasteClipboard:M_Paste"},
      {Qt::Key_F1, Qt::NoModifier, "ShowInfo"},
  };
  // Qt matches window shortcuts only in the active window, so the test waits for activation before
  // it sends a key.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The same keys go to two different focus widgets, as a shortcut could work in one and be
  // swallowed by the other. The casts give both pointers the one type that the braced list needs.
  for (QWidget* focus : {static_cast<QWidget*>(window->LV), static_cast<QWidget*>(window->M)}) {
    window->P_M->show();
    focus->setFocus();
    for (const auto& [key, modifiers, handler] : rows) {
      QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
      EXPECT_EQ(Reached(), handler) << focus->objectName().toStdString() << " key " << key;
    }
  }
}

// Text editors have a Ctrl+V of their own. The window's paste must run instead, with Paste1 as its
// sender, and the text must stay as it was.
TEST_F(CommandMapTest, CtrlVInTheEditorRunsThePasteNotTheEditors) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->P_M->show();
  window->M->setPlainText("line");
  // With the cursor at the start, the key typed at the end gives "xline".
  window->M->moveCursor(QTextCursor::Start);
  window->M->setFocus();
  QTest::keyClick(window->M, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Reached(), "PasteClipboard:Paste1");
  EXPECT_EQ(window->M->toPlainText(), "line");
  // Keys that are not the window's still reach the editor.
  QTest::keyClick(window->M, Qt::Key_X);
  EXPECT_EQ(window->M->toPlainText(), "xline");
}

// Read from the settings once, at start-up: a change while the window runs takes effect at the
// next start, for the window's commands and the About box alike.
TEST_F(CommandMapTest, HomePageAndMailComeFromTheSettingsReadAtStartUp) {
  const QString defaultMail =
      QString("mailto:") + DefaultAuthorMailAddress + "?Subject=Tarvanix Data EX v0.97";
  // Only the address is replaced by the setting; the subject stays the same.
  const QString otherMail = "mailto:someone@mods.example.net?Subject=Tarvanix Data EX v0.97";
  // Returns four strings in a fixed order: the home page and mail addresses the two commands
  // passed to the services, then the two the About box holds. Clearing first keeps an earlier
  // call's addresses out. The window is looked up at each call, so the lambda still works after
  // MakeWindow has replaced it.
  const auto addresses = [this] {
    services->addresses.clear();
    window->Command([this] { window->GoToHomePage(); });
    window->Command([this] { window->SendEMail(); });
    return services->addresses +
           QStringList{window->F_About->OAL_URL->CmdExec, window->F_About->OAL_NAME->CmdExec};
  };
  // The recording window would only log the two names and pass on no address.
  MakeWindow<TF_Main>();
  EXPECT_EQ(addresses(),
            QStringList({DefaultHomePageUrl, defaultMail, DefaultHomePageUrl, defaultMail}));
  WriteSettingString(SettingsBaseKey, "HomePageUrl", "https://mods.example.net/");
  WriteSettingString(SettingsBaseKey, "AuthorMailAddress", "someone@mods.example.net");
  EXPECT_EQ(addresses(),
            QStringList({DefaultHomePageUrl, defaultMail, DefaultHomePageUrl, defaultMail}));
  // Making the window again counts as the next start, so the values written above now appear in
  // all four places.
  MakeWindow<TF_Main>();
  EXPECT_EQ(addresses(), QStringList({"https://mods.example.net/", otherMail,
                                      "https://mods.example.net/", otherMail}));
}

}  // namespace
}  // namespace tarvex::testing
