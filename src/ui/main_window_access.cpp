// The window for the keyboard and for assistive tools: shortcuts beyond the menu's own, the way
// from the find field into the list, tab stops only where something can be seen, the Details
// view's header, and the names that screen readers read.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

#include "support/formatting.h"
#include "ui/accessibility.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"

namespace tarvex {

namespace {

// The sort order each column of the Details view stands for.
constexpr TSortOrder ColumnOrders[DetailsColumnCount] = {
    TSortOrder::Name, TSortOrder::Size, TSortOrder::Kind, TSortOrder::Offset, TSortOrder::Written};

int ColumnOfOrder(TSortOrder order) {
  for (int column = 0; column < DetailsColumnCount; ++column) {
    if (ColumnOrders[column] == order) return column;
  }
  return -1;
}

}  // namespace

void TF_Main::BuildKeyboardAndAccess() {
  InstallAccessibleInterfaces();

  // The desktop's usual key for opening, besides the menu's own ways.
  M_OpenWarDir->setShortcut(QKeySequence("Ctrl+O"));

  connect(LV, &TEntryListBox::RowEntered, this, [this] { Command([this] { ShowEnteredRow(); }); });
  connect(LV->DetailsHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { Command([this, column] { SortByColumn(column); }); });

  // The dividers are pictures of a bar, not controls.
  for (QToolButton* divider : {SpeedButton3, SpeedButton2, SpeedButton1}) {
    divider->setFocusPolicy(Qt::NoFocus);
    divider->setAccessibleName(tr("Separator"));
  }
  for (QToolButton* button : {SB_O, sb_import, SB_Export, SB_COPY, SB_PASTE, SB_SPASTE, SB_HP}) {
    button->setAccessibleName(button->toolTip());
  }
  P_M->installEventFilter(this);
  HexView->installEventFilter(this);
  UpdateViewerTabStops();

  E_Filter->setAccessibleName(tr("Find entries"));
  E_Filter->setAccessibleDescription(
      tr("Shows only the entries whose names match; Down moves into the list"));
  LV->setAccessibleName(tr("Entries"));
  M->setAccessibleName(tr("Text of the entry"));
  img->setAccessibleDescription(tr("The picture of the entry"));
  ScrollImg->setAccessibleName(tr("Picture"));
  HexView->setAccessibleName(tr("Bytes of the entry"));
  SB->setAccessibleName(tr("Status"));
}

void TF_Main::MoveFromFindFieldIntoList() {
  LV->setFocus(Qt::TabFocusReason);
  QListWidgetItem* current = LV->currentItem();
  if (current != nullptr && !current->isHidden()) {
    // The row is where the list was left; it is selected when nothing in sight is, so that
    // Enter and the commands have an entry to act on.
    if (SelectedEntries().empty()) LV->setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
    return;
  }
  for (int row = 0; row < LV->count(); ++row) {
    if (!LV->item(row)->isHidden()) {
      LV->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      return;
    }
  }
}

void TF_Main::ShowEnteredRow() {
  QListWidgetItem* current = LV->currentItem();
  if (current == nullptr || current->isHidden()) return;
  // Enter shows the focused row even when Ctrl+Space took it out of the selection.
  if (!current->isSelected()) LV->setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
  ActionEntry();
}

void TF_Main::UpdateViewerTabStops() {
  // The picture's scroll box stays where it is behind the editor and the hex view; a tab stop
  // there would take keys while nothing of it is seen.
  const bool inFront = P_M->isHidden() && HexView->isHidden();
  ScrollImg->setFocusPolicy(inFront ? Qt::StrongFocus : Qt::NoFocus);
  if (!inFront && ScrollImg->hasFocus()) {
    if (!P_M->isHidden()) {
      M->setFocus(Qt::OtherFocusReason);
    } else {
      HexView->setFocus(Qt::OtherFocusReason);
    }
  }
}

void TF_Main::RefreshAccessibleRows() {
  // Translated once for all rows: a list of thousands of entries would look each up per row.
  const QString bytesText = tr(" bytes");
  const QString writtenText = tr(", written");
  const QString offsetText = tr(", offset ");
  const QString changedText = tr(", changed");
  const QString addedText = tr(", added");
  for (int row = 0; row < LV->count(); ++row) {
    QListWidgetItem* item = LV->item(row);
    const int index = item->data(EntryIndexRole).toInt();
    if (index < 0 || index >= state_.EntryCount) continue;
    const std::int32_t size = state_.WarEntries[static_cast<std::size_t>(index)].Size;
    const bool written = written_.count(index) != 0;
    const TEntryDifference difference = DifferenceOf(index);
    const QString reading = item->text() + QStringLiteral(", ") +
                            QString::fromStdString(FormatThousands(size)) + bytesText +
                            (written ? writtenText : QString()) +
                            (difference == TEntryDifference::Changed ? changedText
                             : difference == TEntryDifference::Added ? addedText
                                                                     : QString());
    if (item->data(Qt::AccessibleTextRole).toString() != reading) {
      item->setData(Qt::AccessibleTextRole, reading);
    }
    const QString facts = DetailsCellText(state_, index, TDetailsColumn::Kind, written) +
                          offsetText +
                          DetailsCellText(state_, index, TDetailsColumn::Offset, written);
    if (item->data(Qt::AccessibleDescriptionRole).toString() != facts) {
      item->setData(Qt::AccessibleDescriptionRole, facts);
    }
  }
}

std::vector<std::int32_t> TF_Main::ListOrder() const {
  std::vector<std::int32_t> order = SortedEntryOrder(state_, sortOrder_, &written_);
  if (sortReversed_) std::reverse(order.begin(), order.end());
  return order;
}

void TF_Main::SetSortReversed(bool reversed) {
  sortReversed_ = reversed;
  SetSortOrder(sortOrder_);
}

void TF_Main::SortByColumn(int column) {
  if (column < 0 || column >= DetailsColumnCount) return;
  const TSortOrder order = ColumnOrders[column];
  sortReversed_ = order == sortOrder_ && !sortReversed_;
  SetSortOrder(order);
}

void TF_Main::ShowSortInHeader() {
  M_SortReverse->setChecked(sortReversed_);
  QHeaderView* header = LV->DetailsHeader();
  const bool blocked = header->blockSignals(true);
  header->setSortIndicator(ColumnOfOrder(sortOrder_),
                           sortReversed_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  header->blockSignals(blocked);
}

void TF_Main::SetDetailsView(bool on) {
  M_Details->setChecked(on);
  LV->SetDetails(on);
}

}  // namespace tarvex
