/*
 * Keeps a list of recently used files, newest first, and mirrors it as numbered items in a menu.
 * Files is the master copy: changes made through the methods end in RebuildMenu, which removes the
 * old items and creates new ones. LoadList and SaveList exchange the list with the settings store
 * under StoreKey. Where items go depends on the anchor action given to SetFileMenu.
 */
#include "widgets/mru_file_list.h"

#include <QMenu>

#include "support/settings.h"

namespace tarvex {

namespace {

std::string Local(const QString& text) {
  return text.toLocal8Bit().toStdString();
}
QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMRUFileList::TMRUFileList(QObject* owner) : QObject(owner) {}

TMRUFileList::~TMRUFileList() {
  if (AutoSave) {
    try {
      SaveList();
    } catch (...) {
      // Nothing can report it while the list goes away.
    }
  }
  RemoveItems();
}

void TMRUFileList::SetUseSubmenu(bool use) {
  if (use == useSubmenu_) return;
  useSubmenu_ = use;
  RebuildMenu();
}

void TMRUFileList::SetSubmenuName(const QString& name) {
  if (name == submenuName_) return;
  submenuName_ = name;
  if (useSubmenu_) RebuildMenu();
}

void TMRUFileList::SetFileMenu(QAction* anchor) {
  // Must run before the anchor changes, since HostMenu finds the old items through it.
  RemoveItems();
  fileMenu_ = anchor;
  RebuildMenu();
}

// With Maximum 3, adding D to A, B, C gives D, A, B; adding B then gives B, D, A. A file already
// listed moves to the front and keeps its stored spelling, even if the new one differs in case.
void TMRUFileList::AddItem(const QString& fileName) {
  qsizetype found = -1;
  for (qsizetype i = 0; i < Files.size(); ++i) {
    if (Files[i].compare(fileName, FileNameCase) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    Files.prepend(fileName);
    while (Files.size() > Maximum) Files.removeLast();
  } else {
    Files.move(found, 0);
  }
  RebuildMenu();
}

void TMRUFileList::ItemClick(TMRUMenuItem* item) {
  if (item == nullptr || item->ItemNumber < 1 || item->ItemNumber > Files.size()) return;
  // Copied before the removal below. The rebuild deletes the item only later, so the callback
  // still gets a live pointer.
  const QString fileName = Files[item->ItemNumber - 1];
  if (RemoveOnClick) {
    Files.removeAt(item->ItemNumber - 1);
    RebuildMenu();
  }
  if (OnMRUItemClick) OnMRUItemClick(item, fileName);
}

bool TMRUFileList::AnchorHasItems() const {
  return fileMenu_ && fileMenu_->menu() && !fileMenu_->menu()->actions().isEmpty();
}

// The anchor's own menu when it has entries, otherwise the first menu that contains the anchor;
// nullptr when there is neither.
QMenu* TMRUFileList::HostMenu() const {
  if (!fileMenu_) return nullptr;
  if (AnchorHasItems()) return fileMenu_->menu();
  for (QObject* holder : fileMenu_->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(holder)) return menu;
  }
  return nullptr;
}

void TMRUFileList::RemoveItems() {
  QMenu* host = HostMenu();
  if (host != nullptr) {
    const QList<QAction*> actions = host->actions();
    for (qsizetype i = actions.size(); i-- > 0;) {
      // Recognises the list's items by their type, so separators and submenu entries must be
      // TMRUMenuItem too. Items inside the submenu are its children and go with it.
      if (auto* item = dynamic_cast<TMRUMenuItem*>(actions[i])) {
        host->removeAction(item);
        // The item may be the one whose click runs this very rebuild.
        item->deleteLater();
      }
    }
  }
  if (submenu_) submenu_->deleteLater();
  submenu_ = nullptr;
}

void TMRUFileList::RebuildMenu() {
  if (!fileMenu_) return;
  RemoveItems();
  if (Files.isEmpty()) return;
  QMenu* host = HostMenu();
  // In the anchor's own menu the items are appended; in a menu that contains the anchor they go
  // just before it.
  if (host == nullptr) return;
  // Items go before `before` in `host`; nullptr appends.
  QAction* before = AnchorHasItems() ? nullptr : fileMenu_.data();

  auto* separator = new TMRUMenuItem(host);
  separator->setSeparator(true);
  host->insertAction(before, separator);
  if (useSubmenu_) {
    auto* submenuItem = new TMRUMenuItem(submenuName_, host);
    submenu_ = new QMenu(host);
    submenuItem->setMenu(submenu_.data());
    host->insertAction(before, submenuItem);
    host = submenu_;
    before = nullptr;
  }
  for (qsizetype i = 0; i < Files.size(); ++i) {
    QString shown = Files[i];
    // A doubled ampersand shows as one instead of marking a shortcut: "R&D.dir" as first file
    // becomes "&1 R&&D.dir". The name is filled in last, so a "%1" in it is not taken for a
    // placeholder.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* item = new TMRUMenuItem(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), host);
    item->ItemNumber = static_cast<int>(i + 1);
    connect(item, &QAction::triggered, this, [this, item] { ItemClick(item); });
    host->insertAction(before, item);
  }
}

// Name "\Soft\App" and key "MRU" give "\Soft\App\MRU"; a key that starts with a backslash is used
// alone.
std::string TMRUFileList::StoreKey() const {
  if (AutoSaveKey.startsWith(QLatin1Char('\\'))) return Local(AutoSaveKey);
  QString key = AutoSaveName;
  if (!key.endsWith(QLatin1Char('\\'))) key += QLatin1Char('\\');
  return Local(key + AutoSaveKey);
}

bool TMRUFileList::LoadList() {
  if (AutoSaveName.isEmpty() || AutoSaveKey.isEmpty()) return false;
  for (const auto& [name, text] : ReadSettingValues(StoreKey())) {
    // Appends to whatever Files already holds, in the order the store returns the values.
    if (!text.empty()) Files.append(FromLocal(text));
  }
  RebuildMenu();
  return true;
}

bool TMRUFileList::SaveList() {
  if (AutoSaveName.isEmpty() || AutoSaveKey.isEmpty()) return false;
  std::vector<std::pair<std::string, std::string>> values;
  for (qsizetype i = 0; i < Files.size(); ++i) {
    // Values are named by position, F0 being the newest file.
    values.emplace_back("F" + std::to_string(i), Local(Files[i]));
  }
  ReplaceSettingValues(StoreKey(), values);
  return true;
}

// The constructor does not load, so AutoSave, AutoSaveName and AutoSaveKey must be set before this
// call.
void TMRUFileList::Loaded() {
  if (AutoSave) LoadList();
}

}  // namespace tarvex
