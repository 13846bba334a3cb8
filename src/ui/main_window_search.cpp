// The hits of Edit > Find in Texts... shown in the viewer: the entry, and in the text editor the
// match selected.

#include <QListWidgetItem>
#include <QTextBlock>

#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/text_editor.h"

namespace tarvex {

void TF_Main::ShowSearchHit(const TSearchHit& hit, std::size_t matchBytes) {
  if (hit.entry < 0 || hit.entry >= state_.EntryCount) return;
  int row = RowOfEntry(hit.entry);
  if (row < 0) return;
  if (LV->item(row)->isHidden()) {
    // The filter hides the entry: the whole list comes back.
    SetFilterText(QString());
    row = RowOfEntry(hit.entry);
  }
  const bool shown = CurrentEntry() == hit.entry && SelectedEntries().size() == 1;
  if (!shown) {
    // Edits of the text on display are written, discarded or kept as the user answers.
    if (TextEdited() && !SettleTextEdits()) return;
    LV->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    LV->scrollToItem(LV->item(row));
    ShowCurrentEntry();
  }
  if (textEntry_ != hit.entry) return;
  // The editor holds each byte of a line as one character, and each CR LF as a line break.
  const QTextBlock block = M->document()->findBlockByNumber(static_cast<int>(hit.line - 1));
  if (!block.isValid()) return;
  const int end = block.position() + block.length() - 1;
  const auto at = [&](std::int64_t column) {
    return static_cast<int>(std::min<std::int64_t>(block.position() + column, end));
  };
  QTextCursor cursor(block);
  cursor.setPosition(at(hit.column));
  cursor.setPosition(at(hit.column + static_cast<std::int64_t>(matchBytes)),
                     QTextCursor::KeepAnchor);
  M->setTextCursor(cursor);
  M->centerCursor();
}

}  // namespace tarvex
