// Around the command map: the comparison with another archive. File > Compare With... marks the
// changed and added entries in the list and lists the removed ones in a panel; Edit > Select
// Changed selects them for Save QVK Update Pack, and View > Only Differences shows only them.

#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "platform/platform.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// Opens the other archive read-only, asking nothing and showing nothing: what its open would
// have said goes to `status`.
class TComparedFrontEnd : public TQuietFrontEnd {
 public:
  // Each call replaces the text before it, so after a failed open `status` holds the last thing
  // the open said, which becomes the reason shown to the user.
  void SetStatusText(const std::string& text) override { status = text; }
  std::string status;
};

// The panel's list: a strip of a few rows under the list and the viewer, not half the window.
class TRemovedList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  QSize sizeHint() const override { return {160, 4 * EntryRowHeight}; }
};

}  // namespace

// Builds the menu items and the panel, then lets EndComparison put them into the state without a
// comparison: items disabled, panel hidden. The panel is created hidden and is shown by
// ShowDifferences.
void TF_Main::BuildComparison() {
  auto action = [this](QMenu* menu, const char* name, const QString& text,
                       std::function<void()> handler) {
    auto* item = new QAction(text, this);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [this, handler] { Command(handler); });
    menu->addAction(item);
    return item;
  };
  M_N7 = M_File->addSeparator();
  M_N7->setObjectName("M_N7");
  M_CompareWith =
      action(M_File, "M_CompareWith", tr("Compare &With..."), [this] { CompareWith(); });
  M_N8 = M_Edit->addSeparator();
  M_N8->setObjectName("M_N8");
  M_SelectChanged =
      action(M_Edit, "M_SelectChanged", tr("Select C&hanged"), [this] { SelectChanged(); });
  M_N9 = M_View->addSeparator();
  M_N9->setObjectName("M_N9");
  // Qt toggles a checkable item before it emits triggered, so isChecked() here is already the
  // state the user asked for. A setChecked from code emits no triggered and so does not come back
  // through this handler.
  M_OnlyDifferences = action(M_View, "M_OnlyDifferences", tr("Only D&ifferences"),
                             [this] { SetOnlyDifferences(M_OnlyDifferences->isChecked()); });
  M_OnlyDifferences->setCheckable(true);

  D_Removed = new QDockWidget(tr("Removed Entries"), this);
  D_Removed->setObjectName("D_Removed");
  // DockWidgetClosable is left out, so the panel has no close button: it comes and goes with the
  // comparison.
  D_Removed->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* panel = new QWidget(D_Removed);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  L_RemovedFrom = new QLabel(panel);
  L_RemovedFrom->setObjectName("L_RemovedFrom");
  L_RemovedFrom->setWordWrap(true);
  layout->addWidget(L_RemovedFrom);
  L_Removed = new TRemovedList(panel);
  L_Removed->setObjectName("L_Removed");
  L_Removed->setSelectionMode(QAbstractItemView::ExtendedSelection);
  L_RemovedFrom->setBuddy(L_Removed);
  layout->addWidget(L_Removed, 1);
  D_Removed->setWidget(panel);
  addDockWidget(Qt::BottomDockWidgetArea, D_Removed);
  D_Removed->hide();
  EndComparison();
}

void TF_Main::CompareWith() {
  if (!state_.WarStream) {
    SetStatus(tr("Open an archive first: it is compared with the one you choose."));
    return;
  }
  const auto chosen = ChooseFileToOpen(WarDirFilter, "");
  // A cancelled dialog leaves an earlier comparison standing, since only CompareWithFile ends it.
  if (!chosen) return;
  CompareWithFile(*chosen);
}

// Ends the earlier comparison before anything is checked, so a false return or an exception leaves
// none. On success the marks are kept by entry index of the open archive, and ShowDifferences
// carries them to the list.
bool TF_Main::CompareWithFile(const std::string& path) {
  EndComparison();
  if (!state_.WarStream) return false;
  std::error_code ignored;
  // Asks the file system whether both paths lead to the same file, so a link or another spelling
  // is caught too. On an error the answer is false, and the open below gets to report what is
  // wrong with the path.
  if (std::filesystem::equivalent(platform::Utf8Path(path),
                                  platform::Utf8Path(state_.WarStream->Path()), ignored)) {
    SetStatus(tr("%1 is the open archive: choose another one to compare it with.")
                  .arg(PathFromCore(path)));
    return false;
  }
  // The other archive's state lives only for this call. What stays is its path, the marks, the
  // matches and the removed names, which is why CompareEntriesAgain opens it anew.
  TVarConst older(std::nullopt);
  TComparedFrontEnd quiet;
  tarvex::OpenWarDIR(older, quiet, path, TOpenMode::ReadOnly);
  if (!older.WarStream) {
    SetStatus(StatusTextFromCore(quiet.status, eightBitNames_));
    return false;
  }
  // With a directory read only in part, entries that were not reached would pass for added or
  // removed. If both are cut short, the chosen file is the one named.
  if (older.UnreadRecords > 0 || state_.UnreadRecords > 0) {
    SetStatus(tr("%1 cannot be compared whole: its directory goes on past the table.")
                  .arg(PathFromCore(older.UnreadRecords > 0 ? path : state_.WarFileName)));
    return false;
  }
  const TArchiveComparison comparison = CompareArchives(older, state_);
  // Set only once CompareArchives has returned, because a set path is what tells the other methods
  // that a comparison is on.
  comparedWith_ = path;
  differences_.assign(static_cast<std::size_t>(state_.EntryCount), TEntryDifference::Same);
  matchOf_.assign(static_cast<std::size_t>(state_.EntryCount), -1);
  removedNames_.clear();
  // Indexed by the value of TEntryDifference, which therefore has to stay below 4.
  int counts[4] = {};
  for (const TEntryComparison& entry : comparison.entries) {
    ++counts[static_cast<int>(entry.difference)];
    // A negative newerIndex means the entry is only in the other archive, so it has no row to mark
    // and only its name is kept. With newerIndex 7 and olderIndex 3, differences_[7] takes the
    // mark and matchOf_[7] becomes 3.
    if (entry.newerIndex < 0) {
      removedNames_ << TextOfEntryName(
          older.WarEntries[static_cast<std::size_t>(entry.olderIndex)].NameText());
      continue;
    }
    differences_[static_cast<std::size_t>(entry.newerIndex)] = entry.difference;
    matchOf_[static_cast<std::size_t>(entry.newerIndex)] = entry.olderIndex;
  }
  ShowDifferences();
  SetStatus(tr("%1 changed, %2 added, %3 removed since %4")
                .arg(counts[static_cast<int>(TEntryDifference::Changed)])
                .arg(counts[static_cast<int>(TEntryDifference::Added)])
                .arg(counts[static_cast<int>(TEntryDifference::Removed)])
                .arg(QFileInfo(PathFromCore(path)).fileName()));
  return true;
}

void TF_Main::CompareAgain() {
  if (!comparedWith_) return;
  // A copy, because CompareWithFile begins by resetting comparedWith_ while the path is still
  // needed.
  const std::string path = *comparedWith_;
  const QString status = SB->PanelText(0);
  try {
    if (!CompareWithFile(path)) {
      // The status panel now holds the reason CompareWithFile gave, and it is read before the
      // closing message replaces it.
      EndComparisonBecause(path, SB->PanelText(0));
      return;
    }
  } catch (const std::exception& failure) {
    EndComparisonBecause(path, QString::fromStdString(failure.what()));
    return;
  }
  // What the command that read the directory again said stays in sight.
  SetStatus(status);
}

// Compares only the given entries again, using the pairs in matchOf_ instead of matching the
// directories anew. That holds only while the entries keep their indices; after the directory
// changes, CompareAgain is the one to use.
void TF_Main::CompareEntriesAgain(const std::vector<std::int32_t>& indices) {
  if (!comparedWith_) return;
  try {
    TVarConst older(std::nullopt);
    TComparedFrontEnd quiet;
    tarvex::OpenWarDIR(older, quiet, *comparedWith_, TOpenMode::ReadOnly);
    if (!older.WarStream) {
      EndComparisonBecause(*comparedWith_, TextFromCore(quiet.status));
      return;
    }
    for (const std::int32_t index : indices) {
      if (index < 0 || static_cast<std::size_t>(index) >= differences_.size()) continue;
      // With matchOf_[7] at 3, entry 7 here is compared with entry 3 there. The upper bound below
      // covers another archive that has fewer entries now than when it was matched.
      const std::int32_t match = matchOf_[static_cast<std::size_t>(index)];
      // An added entry stays added whatever its bytes; the others are the same or not anew.
      if (match < 0 || match >= older.EntryCount) continue;
      differences_[static_cast<std::size_t>(index)] = SameEntryBytes(older, match, state_, index)
                                                          ? TEntryDifference::Same
                                                          : TEntryDifference::Changed;
    }
  } catch (const std::exception& failure) {
    EndComparisonBecause(*comparedWith_, QString::fromStdString(failure.what()));
    return;
  }
  ShowDifferences();
}

void TF_Main::EndComparisonBecause(const std::string& path, const QString& why) {
  EndComparison();
  SetStatus(tr("The comparison with %1 ended: %2").arg(PathFromCore(path), why));
}

// Can be called with no comparison on, and before the menu items and the panel exist, hence the
// null checks.
void TF_Main::EndComparison() {
  comparedWith_.reset();
  differences_.clear();
  matchOf_.clear();
  removedNames_.clear();
  if (M_OnlyDifferences != nullptr) {
    // Unchecked before ShowDifferences runs the filter again, so that the filter no longer works
    // with the item on.
    M_OnlyDifferences->setChecked(false);
    M_OnlyDifferences->setEnabled(false);
  }
  if (M_SelectChanged != nullptr) M_SelectChanged->setEnabled(false);
  if (D_Removed != nullptr) D_Removed->hide();
  if (L_Removed != nullptr) L_Removed->clear();
  // With differences_ empty, DifferenceOf answers Same for every row, and this pass wipes the old
  // marks.
  ShowDifferences();
}

TEntryDifference TF_Main::DifferenceOf(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= differences_.size()) {
    return TEntryDifference::Same;
  }
  return differences_[static_cast<std::size_t>(index)];
}

QStringList TF_Main::RemovedEntryNames() const {
  return removedNames_;
}

void TF_Main::ShowDifferences() {
  if (LV == nullptr) return;
  // A row's number need not be its entry's index, so the index is read from the item.
  for (int row = 0; row < LV->count(); ++row) {
    QListWidgetItem* item = LV->item(row);
    const int difference = static_cast<int>(DifferenceOf(item->data(EntryIndexRole).toInt()));
    if (item->data(EntryDifferenceRole).toInt() != difference) {
      item->setData(EntryDifferenceRole, difference);
    }
  }
  if (comparedWith_) {
    const QString name = QFileInfo(PathFromCore(*comparedWith_)).fileName();
    // A long command (a pack applied) holds them off; its end gives them back.
    if (!LongCommandRunning()) {
      M_OnlyDifferences->setEnabled(true);
      M_SelectChanged->setEnabled(true);
    }
    D_Removed->setWindowTitle(tr("Removed Entries (%1)").arg(removedNames_.size()));
    L_RemovedFrom->setText(removedNames_.isEmpty()
                               ? tr("Every entry of %1 is in this archive.").arg(name)
                               : tr("In %1, not in this archive:").arg(name));
    L_Removed->clear();
    L_Removed->addItems(removedNames_);
    L_Removed->setAccessibleName(tr("Entries removed since %1").arg(name));
    D_Removed->show();
  }
  RefreshAccessibleRows();
  ApplyFilter();
  LV->viewport()->update();
}

void TF_Main::SelectChanged() {
  if (!comparedWith_) {
    SetStatus(tr("Compare with another archive first: File > Compare With..."));
    return;
  }
  QItemSelection rows;
  int selected = 0;
  int hidden = 0;
  for (int row = 0; row < LV->count(); ++row) {
    QListWidgetItem* item = LV->item(row);
    const TEntryDifference difference = DifferenceOf(item->data(EntryIndexRole).toInt());
    // Removed entries have no row in this list, so only these two kinds can be selected.
    if (difference != TEntryDifference::Changed && difference != TEntryDifference::Added) continue;
    if (item->isHidden()) {
      ++hidden;
      continue;
    }
    const QModelIndex at = LV->model()->index(row, 0);
    // Gathered first and applied in one call, so the selection changes once and not row by row. If
    // rows 2, 5 and 9 are changed and 5 is hidden, 2 and 9 are selected, one is counted as hidden,
    // and row 2 becomes current.
    rows.select(at, at);
    ++selected;
  }
  LV->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
  if (!rows.isEmpty()) {
    // NoUpdate moves the current row without touching the selection just made.
    LV->selectionModel()->setCurrentIndex(rows.first().topLeft(), QItemSelectionModel::NoUpdate);
  }
  ShowSelectionTotal();
  QString text = tr("Changed or added entries selected: %1").arg(selected);
  if (hidden > 0) text += tr(" (not selected, hidden by the find field: %1)").arg(hidden);
  SetStatus(text);
}

void TF_Main::SetOnlyDifferences(bool on) {
  // Without a comparison the item stays unchecked whatever is asked, as a filter on differences
  // would have none to show.
  M_OnlyDifferences->setChecked(on && comparedWith_.has_value());
  ApplyFilter();
}

}  // namespace tarvex
