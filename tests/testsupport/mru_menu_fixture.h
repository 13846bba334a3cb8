/*
 * Gives tests of the recent-files list a real menu and a settings folder of their own. SetUp
 * points the settings variable at the temporary folder, builds the menu and attaches the list to
 * it; tests then compare the menu as text through Shown or fetch a single entry through Item.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QStringList>
#include <cstdlib>

#include "support/settings.h"
#include "testsupport/temp_dir.h"
#include "widgets/mru_file_list.h"

namespace tarvex::testing {

// The File menu of the main window, with the list anchored at M_N1 as the window sets it up.
class TMruMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(SettingsFolderVariable, dir.path().c_str(), 1);
    menu.addAction(QStringLiteral("Open War*.Dir"));
    M_N1 = menu.addSeparator();
    menu.addAction(QStringLiteral("&Import to Selected Entry"));
    mru.SetUseSubmenu(true);
    mru.SetSubmenuName(QStringLiteral("&Reopen"));
    mru.SetFileMenu(M_N1);
    mru.AutoSaveKey = QString::fromStdString(RecentFilesKey());
  }
  void TearDown() override {
    ::unsetenv(SettingsFolderVariable);
    // No event loop runs between tests, so objects handed to deleteLater are destroyed here, while
    // the menu still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The File menu as text: "-" for separators, submenus as "caption[item|item]".
  QString Shown() const {
    // The three actions SetUp adds itself read "Open War*.Dir, -, &Import to Selected Entry".
    QStringList parts;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        parts << QStringLiteral("-");
      } else if (action->menu()) {
        QStringList inner;
        for (QAction* item : action->menu()->actions()) inner << item->text();
        parts << action->text() + "[" + inner.join("|") + "]";
      } else {
        parts << action->text();
      }
    }
    return parts.join(", ");
  }

  // Looks one level down, in the submenus; gives nullptr when no item there has the number.
  TMRUMenuItem* Item(int number) const {
    for (QAction* action : menu.actions()) {
      if (!action->menu()) continue;
      for (QAction* item : action->menu()->actions()) {
        auto* mruItem = dynamic_cast<TMRUMenuItem*>(item);
        if (mruItem && mruItem->ItemNumber == number) return mruItem;
      }
    }
    return nullptr;
  }

  TTempDir dir;
  // Declared before the list, so the list is destroyed first, while its menu and anchor are still
  // alive.
  QMenu menu;
  QAction* M_N1 = nullptr;
  TMRUFileList mru;
};

}  // namespace tarvex::testing
