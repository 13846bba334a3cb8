/*
 * Checks the recent files list together with the menu built from it, which Shown renders as text.
 * Adding a path puts it first and cuts the list, picking an item takes its path out, and both
 * bring the menu up to date at the anchor; saving and loading go through the settings under
 * RecentFilesKey.
 */
#include "widgets/mru_file_list.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "support/settings.h"
#include "testsupport/mru_menu_fixture.h"

namespace tarvex {
namespace {

using MRUTest = testing::TMruMenuTest;

TEST_F(MRUTest, EmptyListShowsNothing) {
  EXPECT_EQ(Shown(), "Open War*.Dir, -, &Import to Selected Entry");
  mru.AddItem("/a/WAR1.DIR");
  // Picking the only item empties the list again, and the submenu goes together with its
  // separator.
  mru.ItemClick(Item(1));
  EXPECT_EQ(Shown(), "Open War*.Dir, -, &Import to Selected Entry");
}

TEST_F(MRUTest, ReopenSubmenuBeforeTheAnchor) {
  mru.AddItem("/a/WAR1.DIR");
  // The ampersand has to appear doubled in the menu, since a single one would mark a shortcut
  // letter.
  mru.AddItem("/b/R&D.DIR");
  EXPECT_EQ(
      Shown(),
      "Open War*.Dir, -, &Reopen[&1 /b/R&&D.DIR|&2 /a/WAR1.DIR], -, &Import to Selected Entry");
}

TEST_F(MRUTest, AnchorWithItemsOfItsOwnReceivesTheItemsAtItsEnd) {
  QMenu own;
  own.addAction(QStringLiteral("Clear"));
  QAction* anchor = menu.addMenu(&own);
  anchor->setText(QStringLiteral("Recent"));
  QMenu empty;
  QAction* emptyAnchor = menu.addMenu(&empty);
  emptyAnchor->setText(QStringLiteral("Empty"));
  mru.SetUseSubmenu(false);
  mru.AddItem("/a/WAR1.DIR");

  mru.SetFileMenu(anchor);
  EXPECT_EQ(Shown(),
            "Open War*.Dir, -, &Import to Selected Entry, Recent[Clear||&1 /a/WAR1.DIR], Empty[]");
  // No items of its own: the items go directly before it, in the menu that holds it.
  mru.SetFileMenu(emptyAnchor);
  // Moving the anchor clears the old place, so Recent is back to Clear alone.
  EXPECT_EQ(
      Shown(),
      "Open War*.Dir, -, &Import to Selected Entry, Recent[Clear], -, &1 /a/WAR1.DIR, Empty[]");
  mru.AddItem("/b/WAR2.DIR");
  EXPECT_EQ(Shown(),
            "Open War*.Dir, -, &Import to Selected Entry, Recent[Clear], -, &1 /b/WAR2.DIR, "
            "&2 /a/WAR1.DIR, Empty[]");
}

TEST_F(MRUTest, AddItemMovesOrInsertsAndCutsToMaximum) {
  for (const char* path : {"/1", "/2", "/3", "/4", "/5"}) mru.AddItem(path);
  // The list holds five, so /1 drops off the end; adding /3 again only moves it to the front.
  mru.AddItem("/6");
  EXPECT_EQ(mru.Files, QStringList({"/6", "/5", "/4", "/3", "/2"}));
  mru.AddItem("/3");
  EXPECT_EQ(mru.Files, QStringList({"/3", "/6", "/5", "/4", "/2"}));
}

// Paths are compared as the platform's file systems compare names: where letter case tells files
// apart, /g/WAR1.DIR and /g/war1.dir are two files; where it does not, the listed spelling stays.
TEST_F(MRUTest, PathsAreTheSameAsTheFileSystemComparesThem) {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
  EXPECT_EQ(mru.FileNameCase, Qt::CaseInsensitive);
#else
  EXPECT_EQ(mru.FileNameCase, Qt::CaseSensitive);
#endif
  struct Row {
    Qt::CaseSensitivity fileNameCase;
    QStringList after;
  };
  // Told apart, the new spelling becomes a third path at the front; taken as the same, the listed
  // /g/WAR1.DIR moves there and the count stays two.
  const Row rows[] = {
      {Qt::CaseSensitive, {"/g/war1.dir", "/h/WAR2.DIR", "/g/WAR1.DIR"}},
      {Qt::CaseInsensitive, {"/g/WAR1.DIR", "/h/WAR2.DIR"}},
  };
  for (const Row& row : rows) {
    mru.FileNameCase = row.fileNameCase;
    mru.Files = {"/h/WAR2.DIR", "/g/WAR1.DIR"};
    mru.AddItem("/g/war1.dir");
    EXPECT_EQ(mru.Files, row.after) << row.fileNameCase;
  }
}

TEST_F(MRUTest, SevenStoredPathsShowUntilTheNextAdd) {
  std::vector<std::pair<std::string, std::string>> stored;
  for (int i = 0; i < 7; ++i)
    stored.emplace_back("F" + std::to_string(i), "/p" + std::to_string(i));
  stored.emplace_back("F7", "");  // empty texts are skipped
  ReplaceSettingValues(RecentFilesKey(), stored);
  mru.Files = {"/already"};
  ASSERT_TRUE(mru.LoadList());
  // Loading appends to what is there and does not cut: one path plus seven stored ones makes
  // eight, and the next add brings it back to five.
  EXPECT_EQ(mru.Files.size(), 8);
  EXPECT_EQ(mru.Files.front(), "/already");
  EXPECT_NE(Item(8), nullptr);
  mru.AddItem("/new");
  EXPECT_EQ(mru.Files, QStringList({"/new", "/already", "/p0", "/p1", "/p2"}));
}

TEST_F(MRUTest, SaveListReplacesTheStoredPaths) {
  ReplaceSettingValues(RecentFilesKey(), {{"F0", "/old0"}, {"F1", "/old1"}, {"F2", "/old2"}});
  mru.Files = {"/b", "/a"};
  ASSERT_TRUE(mru.SaveList());
  // F2 is gone as well, since saving replaces all values of the key, not just the first two.
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()),
            (std::vector<std::pair<std::string, std::string>>{{"F0", "/b"}, {"F1", "/a"}}));
  // With an empty key there is nowhere to keep the list, so both calls report failure.
  mru.AutoSaveKey.clear();
  EXPECT_FALSE(mru.SaveList());
  EXPECT_FALSE(mru.LoadList());
}

TEST_F(MRUTest, PickingAnItemRemovesAndReportsIt) {
  QString picked;
  QAction* sender = nullptr;
  mru.OnMRUItemClick = [&](QAction* item, const QString& path) {
    sender = item;
    picked = path;
  };
  mru.Files = {"/1", "/2", "/3"};
  // Files was assigned directly, so the menu is rebuilt explicitly before its second item is
  // looked up.
  mru.RebuildMenu();
  TMRUMenuItem* second = Item(2);
  ASSERT_NE(second, nullptr);
  second->trigger();
  EXPECT_EQ(picked, "/2");
  EXPECT_EQ(sender, second);
  EXPECT_EQ(mru.Files, QStringList({"/1", "/3"}));
  // The items are numbered afresh, so /3 moves up from &3 to &2.
  EXPECT_EQ(Shown(), "Open War*.Dir, -, &Reopen[&1 /1|&2 /3], -, &Import to Selected Entry");
}

}  // namespace
}  // namespace tarvex
