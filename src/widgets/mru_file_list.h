#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QMenu;

namespace tarvex {

// A menu item the recent-files list made: a numbered path (ItemNumber its 1-based place in
// Files), or the list's separator or submenu item (ItemNumber 0). The list finds its own items
// again by this type.
class TMRUMenuItem : public QAction {
 public:
  using QAction::QAction;
  int ItemNumber = 0;
};

// Whether the platform's file systems tell file names apart by letter case.
constexpr Qt::CaseSensitivity PlatformFileNameCase() {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
  return Qt::CaseInsensitive;
#else
  return Qt::CaseSensitive;
#endif
}

// The recent-files list: paths, most recent first, shown as numbered items of the File menu,
// loaded from and saved to a settings key with one value "F0", "F1", ... per path.
class TMRUFileList : public QObject {
 public:
  explicit TMRUFileList(QObject* owner = nullptr);
  ~TMRUFileList() override;

  // Called with the item picked and its path.
  using TMRUClick = std::function<void(QAction* sender, const QString& fileName)>;

  std::uint8_t Maximum = 5;
  bool RemoveOnClick = true;
  bool AutoSave = false;
  QString AutoSaveName = QStringLiteral("\\Software\\");
  QString AutoSaveKey = QStringLiteral("MRU");
  TMRUClick OnMRUItemClick;

  // The paths, most recent first. Two paths are the same when they are equal as FileNameCase
  // compares them.
  QStringList Files;
  // How the file system tells names apart: by letter case on Linux, not on Windows and macOS.
  Qt::CaseSensitivity FileNameCase = PlatformFileNameCase();

  bool UseSubmenu() const { return useSubmenu_; }
  void SetUseSubmenu(bool use);
  void SetSubmenuName(const QString& name);
  // The anchor: an item whose submenu has items of its own receives the items at its end; any
  // other item (such as a separator) gets them directly before itself, in the menu that holds it.
  QAction* FileMenu() const { return fileMenu_; }
  void SetFileMenu(QAction* anchor);

  // The path goes to the front: moved there when listed (keeping its old letter case), else
  // inserted, and then the list cut to Maximum.
  void AddItem(const QString& fileName);
  // The click of a numbered item: its path leaves the list (RemoveOnClick) and is reported.
  void ItemClick(TMRUMenuItem* item);
  // Shows Files in the menu: a separator, the submenu item when UseSubmenu, and "&1 path", ...
  virtual void RebuildMenu();
  // Appends the stored paths (not emptied first, not cut); false when AutoSaveName or
  // AutoSaveKey is empty. Throws TSettingsError.
  bool LoadList();
  // Replaces the stored paths with Files; false when AutoSaveName or AutoSaveKey is empty.
  // Throws TSettingsError.
  bool SaveList();
  // The notification after the owner has set the properties: loads the list when AutoSave.
  void Loaded();

 private:
  bool AnchorHasItems() const;
  QMenu* HostMenu() const;
  std::string StoreKey() const;
  void RemoveItems();

  bool useSubmenu_ = false;
  QString submenuName_ = QStringLiteral("Reopen");
  QPointer<QAction> fileMenu_;
  QPointer<QMenu> submenu_;
};

}  // namespace tarvex
