// View > Thumbnails: the list's picture entries as a grid of small pictures in a dock. The grid
// follows the list's order and filter; a click on a thumbnail selects its row and shows it.

#include <QDockWidget>
#include <QListWidgetItem>
#include <exception>

#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/thumbnail_view.h"

namespace tarvex {

void TF_Main::BuildThumbnails() {
  ThumbsDock = new QDockWidget(tr("Thumbnails"), this);
  ThumbsDock->setObjectName("ThumbsDock");
  ThumbsDock->setAllowedAreas(Qt::AllDockWidgetAreas);
  Thumbs = new TThumbnailView(ThumbsDock);
  Thumbs->setObjectName("Thumbs");
  ThumbsDock->setWidget(Thumbs);
  addDockWidget(Qt::BottomDockWidgetArea, ThumbsDock);
  ThumbsDock->hide();
  connect(ThumbsDock, &QDockWidget::visibilityChanged, this, [this](bool) {
    // Closed by its own button: the menu item follows.
    if (M_Thumbnails) M_Thumbnails->setChecked(!ThumbsDock->isHidden());
  });
  connect(Thumbs, &TThumbnailView::EntryClicked, this,
          [this](std::int32_t index) { Command([this, index] { ShowThumbnailEntry(index); }); });
}

void TF_Main::SetThumbnailsView(bool on) {
  M_Thumbnails->setChecked(on);
  ThumbsDock->setVisible(on);
  RefreshThumbnails();
  if (on) Thumbs->SelectEntry(CurrentEntry());
}

void TF_Main::ResetThumbnails() {
  if (!Thumbs) return;
  std::string path;
  TFileId identity;
  if (state_.WarStream) {
    try {
      identity = state_.WarStream->Identity();
      path = state_.WarStream->ResolvedPath();
    } catch (const std::exception&) {
      path.clear();
    }
  }
  Thumbs->Model().SetArchive(path, identity);
}

void TF_Main::EntriesWrittenElsewhere(const std::vector<std::int32_t>& indices) {
  if (Thumbs) Thumbs->Model().EntriesWritten(indices);
}

void TF_Main::RefreshThumbnails() {
  if (!Thumbs) return;
  // Hidden, the grid holds nothing; its thumbnails stay cached for when it is shown again.
  std::vector<TThumbnailEntry> entries;
  if (!ThumbsDock->isHidden()) {
    for (int row = 0; row < LV->count(); ++row) {
      const QListWidgetItem* item = LV->item(row);
      if (item->isHidden()) continue;
      const auto kind = static_cast<TEntryKind>(item->data(EntryKindRole).toInt());
      if (kind != TEntryKind::ekBitmap && kind != TEntryKind::ekPcx) continue;
      const int index = item->data(EntryIndexRole).toInt();
      if (index < 0 || index >= state_.EntryCount) continue;
      const TWarDirEntry& record = state_.WarEntries[std::size_t(index)];
      entries.push_back({index, item->text(), kind, record.Offset, record.Size});
    }
  }
  const auto current = Thumbs->selectionModel()->currentIndex();
  std::optional<std::int32_t> selected;
  if (current.isValid() && std::size_t(current.row()) < Thumbs->Model().Entries().size()) {
    selected = Thumbs->Model().Entries()[std::size_t(current.row())].index;
  }
  Thumbs->Model().SetEntries(std::move(entries));
  if (selected) Thumbs->SelectEntry(selected);
}

void TF_Main::ShowThumbnailEntry(std::int32_t index) {
  const int row = RowOfEntry(index);
  if (row < 0) return;
  // Staying with the editor's changes keeps the row that was shown.
  if (AnyEntrySelected() && CurrentEntry() && TextEdited() && !SettleTextEdits()) {
    Thumbs->SelectEntry(CurrentEntry());
    return;
  }
  LV->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  LV->scrollToItem(LV->item(row));
  ShowCurrentEntry();
}

}  // namespace tarvex
