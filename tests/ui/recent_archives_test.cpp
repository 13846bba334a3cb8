/*
 * Checks the link between the list of recent archives and the open archive without a main window,
 * with a fake front end and the menu of the fixture. Picking an item opens its archive and swaps
 * it with the one open before; shut-down stores the list with the open archive in front; start-up
 * reads it back.
 */
#include "ui/recent_archives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/open_archive.h"
#include "support/settings.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/mru_menu_fixture.h"

namespace tarvex {
namespace {

using MRUTest = testing::TMruMenuTest;

TEST_F(MRUTest, ReopenWhileAnotherArchiveIsOpen) {
  const std::string a = dir.file("WARA.DIR");
  const std::string b = dir.file("WARB.DIR");
  for (const std::string& path : {a, b}) {
    testing::WriteArchive(path, {{"X.BMP", testing::BytesOf("x")}});
  }
  TVarConst state(dir.path());
  testing::TFakeFrontEnd front;
  OpenWarDIR(state, front, a);
  ASSERT_EQ(state.WarFileName, a);

  const std::string gone = dir.file("GONE.DIR");
  mru.Files = {"/elsewhere/W.DIR", QString::fromStdString(b), QString::fromStdString(gone)};
  // The handler has to be in place before an item is triggered, as the list itself opens nothing.
  mru.OnMRUItemClick = [&](QAction*, const QString& path) {
    OpenWarDIRfromMRU(mru, state, front, path);
  };
  mru.RebuildMenu();
  // Item 2 is WARB.DIR: it leaves the list, and WARA.DIR, open until now, goes to the front.
  Item(2)->trigger();
  EXPECT_EQ(state.WarFileName, b);
  EXPECT_EQ(mru.Files, QStringList({QString::fromStdString(a), "/elsewhere/W.DIR",
                                    QString::fromStdString(gone)}));

  // A path whose file is gone leaves the list and opens nothing.
  Item(3)->trigger();
  EXPECT_EQ(state.WarFileName, b);
  EXPECT_EQ(mru.Files, QStringList({QString::fromStdString(a), "/elsewhere/W.DIR"}));

  // Shut-down: the open archive is "F0"; once its file is gone, it is not added.
  SaveRecentArchives(mru, state);
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()).front().second, b);
  // The stream is released before its file is deleted.
  state.WarStream.reset();
  std::filesystem::remove(b);
  mru.Files = {"/k"};
  SaveRecentArchives(mru, state);
  EXPECT_EQ(ReadSettingValues(RecentFilesKey()),
            (std::vector<std::pair<std::string, std::string>>{{"F0", "/k"}}));
}

TEST_F(MRUTest, StartUpLoadsFromTheLastWarKey) {
  ReplaceSettingValues(RecentFilesKey(), {{"F0", "/w1"}, {"F1", "/w2"}});
  TMRUFileList fresh;
  LoadRecentArchives(fresh);
  EXPECT_EQ(fresh.AutoSaveKey.toStdString(), "\\Software\\Ostrel\\Tarvanix Data EX\\Last WAR\\");
  EXPECT_EQ(fresh.Files, QStringList({"/w1", "/w2"}));
}

}  // namespace
}  // namespace tarvex
