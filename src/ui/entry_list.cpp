#include "ui/entry_list.h"

#include <QKeyEvent>
#include <QPainter>

#include "support/formatting.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour) {
  QPolygon dots;
  const auto dot = [&](int x, int y) {
    if ((x - rect.left() + y - rect.top()) % 2 == 0) dots << QPoint(x, y);
  };
  for (int x = rect.left(); x <= rect.right(); ++x) {
    dot(x, rect.top());
    dot(x, rect.bottom());
  }
  for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
    dot(rect.left(), y);
    dot(rect.right(), y);
  }
  painter.save();
  painter.setPen(QPen(colour, 0));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.drawPoints(dots);
  painter.restore();
}

}  // namespace

QString SizeText(std::int32_t size) {
  std::string text = size == 0 ? "-" : size == -1 ? "--" : PlainDecimal(size);
  if (text.size() > 3) text.insert(text.size() - 3, 1, '.');
  return QString::fromStdString(text);
}

QString SelectionTotalText(std::int64_t total) {
  // The total is summed in 64 bits: 3000 entries of up to 2 GB each do not fit in 32.
  if (total <= 1024) return QString::fromStdString(FormatThousands(total) + " bytes");
  return QString::fromStdString(FormatThousands(total / 1024) + " Kb");
}

TRowLayout LayoutRow(int rowWidth, int iconWidth, int boldNameWidth, int boldSizeWidth) {
  TRowLayout layout;
  layout.nameX = iconWidth + 8;
  layout.sizeShown = boldSizeWidth + boldNameWidth + 20 < rowWidth;
  layout.sizeX = rowWidth - boldSizeWidth - 2;
  return layout;
}

TEntryListDelegate::TEntryListDelegate(const TVarConst& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

void TEntryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  DrawBmpFileType(*painter, option, index);
}

QSize TEntryListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  return {option.rect.width(), SetLVItemHeight(index.row())};
}

int TEntryListDelegate::SetLVItemHeight(int) const {
  return EntryRowHeight;
}

void TEntryListDelegate::DrawBmpFileType(QPainter& painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& row) const {
  const int index = row.row();
  const QRect rect = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : option.state & QStyle::State_Active   ? QPalette::Active
                                                                             : QPalette::Inactive;
  const QColor background =
      option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
  const QColor foreground =
      option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

  painter.save();
  painter.setClipRect(rect);
  painter.fillRect(rect, background);

  const TEntryKind kind = static_cast<TEntryKind>(
      row.isValid() ? row.data(EntryKindRole).toInt() : static_cast<int>(TEntryKind::ekOther));
  const QPixmap& icon = icons_[static_cast<std::size_t>(kind)];

  const QString name = row.data(Qt::DisplayRole).toString();
  std::int32_t size = 0;
  if (index >= 0 && index < state_.EntryCount) {
    size = state_.WarEntries[static_cast<std::size_t>(index)].Size;
  }
  const QString sizeText = SizeText(size);

  QFont bold = option.font;
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  const TRowLayout layout =
      LayoutRow(rect.width(), icon.isNull() ? 16 : icon.width(),
                boldMetrics.horizontalAdvance(name), boldMetrics.horizontalAdvance(sizeText));

  if (!icon.isNull())
    painter.drawPixmap(rect.left() + layout.iconX, rect.top() + layout.iconY, icon);
  painter.setPen(foreground);
  if (layout.sizeShown) {
    painter.setFont(bold);
    painter.drawText(QRect(rect.left() + layout.sizeX, rect.top() + layout.textY,
                           boldMetrics.horizontalAdvance(sizeText), rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, sizeText);
  }
  painter.setFont(option.font);
  painter.drawText(
      QRect(rect.left() + layout.nameX, rect.top() + layout.textY, rect.width() * 4, rect.height()),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
  painter.restore();

  // The focused row gets a dotted frame, every other pixel of its edge. The style's own focus
  // frame is not used: Fusion and others draw it only after a focus change by keyboard, and the
  // current entry must be marked however it was chosen.
  if (option.state & QStyle::State_HasFocus) DrawFocusFrame(painter, rect, foreground);
}

TEntryListBox::TEntryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QListWidget::clicked, this, [this] { clickedOnRelease_ = true; });
}

void TEntryListBox::RestoreBeforeUserChange() {
  selectionModel()->select(selectionBefore_, QItemSelectionModel::ClearAndSelect);
  selectionModel()->setCurrentIndex(model()->index(currentBefore_, 0),
                                    QItemSelectionModel::NoUpdate);
}

void TEntryListBox::keyPressEvent(QKeyEvent* event) {
  currentBefore_ = currentRow();
  selectionBefore_ = selectionModel()->selection();
  QListWidget::keyPressEvent(event);
  if (currentRow() != currentBefore_ || selectionModel()->selection() != selectionBefore_) {
    emit KeyboardSelectionChanged();
  }
}

void TEntryListBox::mousePressEvent(QMouseEvent* event) {
  currentBefore_ = currentRow();
  selectionBefore_ = selectionModel()->selection();
  QListWidget::mousePressEvent(event);
}

void TEntryListBox::mouseReleaseEvent(QMouseEvent* event) {
  clickedOnRelease_ = false;
  QListWidget::mouseReleaseEvent(event);
  if (!clickedOnRelease_ &&
      (currentRow() != currentBefore_ || selectionModel()->selection() != selectionBefore_)) {
    emit MouseSelectionChanged();
  }
}

}  // namespace tarvex
