/*
 * Checks what the main window keeps between runs: the open folder, the splitter, its place and
 * size, and the recent files shown in the Reopen submenu. A test puts values into the settings
 * store, makes a new window so that they are read at start-up, works with it, and ends it by Exit
 * or by closing to see what is stored. The order matters: values written after MakeWindow come too
 * late for that window's start.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QSplitter>
#include <filesystem>

#include "support/folders.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "widgets/mru_file_list.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// What the settings store holds for the window: the base key's values, the window key's, and
// the recent-files list's.
struct TStored {
  Values base;
  Values dims;
  Values recent;
  bool operator==(const TStored&) const = default;
};

// A snapshot by value, so one way of ending the program can be compared with another after the
// store has been deleted and written again.
TStored Stored() {
  return {ReadSettingValues(SettingsBaseKey), ReadSettingValues(FormDimsKey(MainFormName)),
          ReadSettingValues(RecentFilesKey())};
}

class PersistenceTest : public TWindowTest {
 protected:
  // The settings file lies in the test's own temporary folder, so a test may delete it or put
  // something else in its place.
  std::string StoreFile() const { return temp.file("Ostrel/Tarvanix Data EX.conf"); }
  // Position in the vector becomes the value name: the first path is stored as "F0", the second as
  // "F1", and the first is the newest.
  void StoreRecent(const std::vector<std::string>& paths) {
    Values values;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      values.emplace_back("F" + std::to_string(i), paths[i]);
    }
    ReplaceSettingValues(RecentFilesKey(), values);
  }
  std::vector<std::string> RecentFiles() const {
    std::vector<std::string> files;
    for (const QString& file : window->MRU->Files) files.push_back(file.toStdString());
    return files;
  }
  std::vector<std::string> StoredRecent() const {
    std::vector<std::string> files;
    for (const auto& [name, path] : ReadSettingValues(RecentFilesKey())) files.push_back(path);
    return files;
  }
  // The single entry is named after the archive, so WAR3.DIR holds "WAR3.DIR.DAT" and the entry
  // list shows which archive is open.
  std::string Archive(const std::string& name) {
    const std::string path = temp.file(name);
    WriteArchive(path, {{name + ".DAT", {}}});
    return path;
  }
  QStringList FileMenu() const {
    QStringList items;
    for (QAction* item : window->M_File->actions()) {
      // M_N1 is tested before the separators, so that it appears by name and its place in the menu
      // can be checked.
      items << (item == window->M_N1 ? "M_N1" : item->isSeparator() ? "-" : item->text());
    }
    return items;
  }
  // Looks through the submenus of the File menu for the recent file with this number, counted from
  // 1. The cast skips other kinds of action, and the result is null when no item has the number.
  QAction* RecentItem(int number) const {
    for (QAction* item : window->M_File->actions()) {
      if (!item->menu()) continue;
      for (QAction* inner : item->menu()->actions()) {
        auto* recent = dynamic_cast<TMRUMenuItem*>(inner);
        if (recent && recent->ItemNumber == number) return recent;
      }
    }
    return nullptr;
  }
};

TEST_F(PersistenceTest, AFirstStartTakesTheDefaults) {
  EXPECT_EQ(window->OD.initialFolder.toStdString(), ProgramDirectory());
  EXPECT_EQ(window->LV->width(), 180);
  EXPECT_EQ(window->pos(), QPoint(10, 10));
  EXPECT_EQ(window->size(), QSize(400, 400));
  EXPECT_TRUE(window->MRU->Files.isEmpty());
  EXPECT_FALSE(FileMenu().contains("&Reopen"));
}

TEST_F(PersistenceTest, StoredValuesComeBackAtStartUp) {
  // A width that is no number falls back to 180, the width of a first start.
  const std::pair<const char*, int> splits[] = {{"250", 250}, {"abc", 180}};
  for (const auto& [split, width] : splits) {
    WriteSettingString(SettingsBaseKey, "O_DIR", "/srv/games/tarvanix");
    WriteSettingString(SettingsBaseKey, "SPLIT", split);
    SaveFormDims(MainFormName, {30, 40, 500, 450});
    MakeWindow<TF_Main>();
    EXPECT_EQ(window->OD.initialFolder, "/srv/games/tarvanix");
    EXPECT_EQ(window->LV->width(), width) << split;
    EXPECT_EQ(window->geometry().size(), QSize(500, 450));
    EXPECT_EQ(window->pos(), QPoint(30, 40));
  }
}

TEST_F(PersistenceTest, ExitAndClosingTheWindowStoreTheSameValues) {
  const std::string archive = OpenArchive({{"A.DAT", {}}});
  // The splitter comes last because a resize shares its space out anew. The sizes fit the new
  // width: 150 + 370 = 520.
  auto arrange = [&] {
    window->move(25, 35);
    window->resize(520, 380);
    window->Split->setSizes({150, 370});
  };
  arrange();
  window->M_Exit->trigger();
  const TStored byExit = Stored();
  EXPECT_EQ(byExit.base, (Values{{"O_DIR", temp.path() + "/"}, {"SPLIT", "150"}}));
  EXPECT_EQ(byExit.dims,
            (Values{{"Height", "380"}, {"Left", "25"}, {"Top", "35"}, {"Width", "520"}}));
  EXPECT_EQ(byExit.recent, (Values{{"F0", archive}}));

  // Without the deletion the second comparison could pass on values left by the first exit.
  std::filesystem::remove(StoreFile());
  MakeWindow<TF_Main>();
  // The same file is opened again through the dialog, so that both runs end with the same recent
  // file and the same open folder.
  services->openFiles.push_back(QString::fromStdString(archive));
  window->Command([this] { window->OpenWarDIR(); });
  arrange();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(Stored(), byExit);
  // One exit code for each way out, so closing the window ends the program just once, as Exit
  // does.
  EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
}

TEST_F(PersistenceTest, AStoreThatCannotBeWrittenIsReportedAndTheProgramStillEnds) {
  std::filesystem::remove(StoreFile());
  // A folder under the settings file's name makes writing fail. The file has to go first, as a
  // folder cannot be created over it.
  std::filesystem::create_directories(StoreFile());
  window->M_Exit->trigger();
  EXPECT_EQ(exitCodes, std::vector<int>{0});
  ASSERT_EQ(services->errors.size(), 1u);
  EXPECT_TRUE(services->errors[0].contains("Failed to set data for"))
      << services->errors[0].toStdString();
}

TEST_F(PersistenceTest, TheReopenSubmenuSitsInFrontOfM_N1) {
  const std::string b = Archive("WAR2.DIR");
  const std::string c = Archive("WAR3.DIR");
  StoreRecent({b, c});
  MakeWindow<TF_Main>();
  EXPECT_EQ(FileMenu(),
            QStringList({"Open War*.Dir", "-", "&Reopen", "M_N1", "&Import to Selected Entry",
                         "&Extract Selected Files", "-", "Load QVK Update Pack",
                         "Save QVK Update Pack", "-", "E&xit", "-", "Export Pictures as &PNG...",
                         "Import &Picture to Selected Entry...", "Edit Ex&ternally",
                         "Export Pa&lette...", "-", "Compare &With..."}));
  ASSERT_NE(RecentItem(2), nullptr);
  EXPECT_EQ(RecentItem(1)->text().toStdString(), "&1 " + b);
  EXPECT_EQ(RecentItem(2)->text().toStdString(), "&2 " + c);
}

TEST_F(PersistenceTest, PickingItemTwoWhileAnArchiveIsOpen) {
  const std::string b = Archive("WAR2.DIR");
  const std::string c = Archive("WAR3.DIR");
  StoreRecent({b, c});
  MakeWindow<TF_Main>();
  const std::string a = OpenArchive({{"A.DAT", {}}});
  // Item 2 is WAR3.DIR. It leaves the list as it opens, and the archive open until then goes to
  // the front: {b, c} becomes {a, b}. At exit the open archive is put in front again, which gives
  // {c, a, b}.
  RecentItem(2)->trigger();
  EXPECT_EQ(state.WarFileName, c);
  EXPECT_EQ(window->LV->item(0)->text(), "WAR3.DIR.DAT");
  EXPECT_EQ(services->opened.size(), 1u) << "no dialog for a recent file";
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{a, b})) << "the open one is not listed";
  window->M_Exit->trigger();
  EXPECT_EQ(StoredRecent(), (std::vector<std::string>{c, a, b}));
}

// A picked recent file becomes the open dialog's file name; the next showing of the dialog, by
// any command, proposes no name all the same.
TEST_F(PersistenceTest, TheOpenDialogProposesNoNameLeftByARecentFile) {
  // The command is held as a pointer to a member, since every pass makes a new window and an
  // action of the old one would be gone.
  struct Row {
    const char* command;
    QAction* TF_Main::*item;
  };
  const Row rows[] = {{"Open", &TF_Main::M_OpenWarDir},
                      {"Import", &TF_Main::ImporttoSelectedEntry1},
                      {"Load QVK Update Pack", &TF_Main::M_LoadQVKUpdatePack}};
  for (const Row& row : rows) {
    StoreRecent({Archive("WAR2.DIR")});
    MakeWindow<TF_Main>();
    OpenArchive({{"A.DAT", {}}});
    RecentItem(1)->trigger();
    ASSERT_EQ(window->LV->count(), 1) << row.command;
    // Import works on the selected entry, so one is selected before the command runs.
    ClickRow(0);
    ((*window).*row.item)->trigger();
    // The first dialog is the one that opened A.DAT's archive, the second is the command's.
    // Picking the recent file in between shows none.
    ASSERT_EQ(services->opened.size(), 2u) << row.command;
    EXPECT_EQ(services->opened.back().fileName, "") << row.command;
  }
}

TEST_F(PersistenceTest, TheOpenArchiveAtExitPushesTheOldestOut) {
  std::vector<std::string> five;
  for (int i = 1; i <= 5; ++i) five.push_back(Archive("OLD" + std::to_string(i) + ".DIR"));
  StoreRecent(five);
  MakeWindow<TF_Main>();
  const std::string a = OpenArchive({{"A.DAT", {}}});
  window->M_Exit->trigger();
  // The list holds five paths. The open archive takes the first place, OLD1 to OLD4 move down by
  // one, and OLD5 drops out.
  EXPECT_EQ(StoredRecent(), (std::vector<std::string>{a, five[0], five[1], five[2], five[3]}));
}

TEST_F(PersistenceTest, APickedPathWhoseFileIsGoneLeavesTheListAndOpensNothing) {
  StoreRecent({temp.file("GONE.DIR")});
  MakeWindow<TF_Main>();
  RecentItem(1)->trigger();
  EXPECT_TRUE(state.WarFileName.empty());
  EXPECT_TRUE(window->MRU->Files.isEmpty());
  // With its last path gone the list is empty, and the submenu disappears with it.
  EXPECT_FALSE(FileMenu().contains("&Reopen"));
  EXPECT_TRUE(services->errors.isEmpty());
  EXPECT_TRUE(services->messages.isEmpty());
}

}  // namespace
}  // namespace tarvex::testing
