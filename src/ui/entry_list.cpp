/*
 * Draws and runs the list of archive entries, as plain rows or as columns under a header. The
 * delegate paints a row from its item's data roles and the shared TVarConst; TEntryListBox handles
 * keys, mouse, tooltips and file drops and reports them through signals and callbacks. Rows can be
 * sorted, so painting finds an entry by EntryIndexRole and takes the row number only when that is
 * unset. SetDetails hands the header to the delegate, which then places its columns by the
 * header's sections. Key and mouse handlers save the focused row and selection before Qt changes
 * them.
 */
#include "ui/entry_list.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>
#include <QUrl>

#include "archive/archive_compare.h"
#include "support/formatting.h"
#include "ui/entry_facts.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour) {
  QPolygon dots;
  const auto dot = [&](int x, int y) {
    // Counting from the rectangle's own corner keeps the dots in the same places on a row wherever
    // it is scrolled to.
    if ((x - rect.left() + y - rect.top()) % 2 == 0) dots << QPoint(x, y);
  };
  for (int x = rect.left(); x <= rect.right(); ++x) {
    dot(x, rect.top());
    dot(x, rect.bottom());
  }
  // The corners were handled by the horizontal loop, so the sides start one pixel below the top
  // and stop one above the bottom.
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
  // Only one dot goes in, however long the number: 1234 reads "1.234" and 1234567 reads
  // "1234.567". The marks "-" and "--" are too short to get one.
  if (text.size() > 3) text.insert(text.size() - 3, 1, '.');
  return QString::fromStdString(text);
}

QString SelectionTotalText(std::int64_t total) {
  // The total is summed in 64 bits: 3000 entries of up to 2 GB each do not fit in 32.
  if (total <= 1024) {
    return QString::fromStdString(FormatThousands(total)) +
           QCoreApplication::translate("tarvex::TEntryListBox", " bytes");
  }
  // The division drops the remainder, so 1025 and 2047 both read as 1 Kb, while 1024 is still
  // given in bytes.
  return QString::fromStdString(FormatThousands(total / 1024)) +
         QCoreApplication::translate("tarvex::TEntryListBox", " Kb");
}

QString DetailsHeading(TDetailsColumn column) {
  switch (column) {
    case TDetailsColumn::Name:
      return QCoreApplication::translate("tarvex::TEntryListBox", "Name");
    case TDetailsColumn::Size:
      return QCoreApplication::translate("tarvex::TEntryListBox", "Size");
    case TDetailsColumn::Kind:
      return QCoreApplication::translate("tarvex::TEntryListBox", "Kind");
    case TDetailsColumn::Offset:
      return QCoreApplication::translate("tarvex::TEntryListBox", "Offset");
    case TDetailsColumn::Written:
      break;
  }
  return QCoreApplication::translate("tarvex::TEntryListBox", "Written");
}

QString DetailsCellText(const TVarConst& state, std::int32_t index, TDetailsColumn column,
                        bool written) {
  if (index < 0 || index >= state.EntryCount) return {};
  const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
  switch (column) {
    case TDetailsColumn::Name:
      return TextOfEntryName(record.NameText());
    case TDetailsColumn::Size:
      return SizeText(record.Size);
    case TDetailsColumn::Kind:
      return EntryKindText(EntryKindOf(record.NameText()));
    case TDetailsColumn::Offset:
      // The prefix is joined on after toUpper, which would otherwise turn its "x" into a capital.
      return QStringLiteral("0x") +
             QStringLiteral("%1").arg(std::uint32_t(record.Offset), 8, 16, QChar(u'0')).toUpper();
    case TDetailsColumn::Written:
      break;
  }
  return written ? QCoreApplication::translate("tarvex::TEntryListBox", "yes") : QString();
}

// With a row of 200, an icon of 16, a name of 100 and a size of 40, the name starts at 24 and the
// size at 158, since 160 is less than 200. A name of 140 makes the sum exactly 200, and the size
// is left out. sizeX is filled in either way, so callers must test sizeShown first.
TRowLayout LayoutRow(int rowWidth, int iconWidth, int boldNameWidth, int boldSizeWidth) {
  TRowLayout layout;
  layout.nameX = iconWidth + 8;
  layout.sizeShown = boldSizeWidth + boldNameWidth + 20 < rowWidth;
  layout.sizeX = rowWidth - boldSizeWidth - 2;
  return layout;
}

// The number comes from EntryDifferenceRole, and an unset role reads as 0. Rows without a
// comparison therefore stay unmarked only as long as 0 is neither Changed nor Added in
// TEntryDifference.
QString DifferenceMark(int difference) {
  switch (static_cast<TEntryDifference>(difference)) {
    case TEntryDifference::Changed:
      return QStringLiteral("*");
    case TEntryDifference::Added:
      return QStringLiteral("+");
    case TEntryDifference::Same:
    case TEntryDifference::Removed:
      break;
  }
  return {};
}

// Every value but Added gets the colour for changed, so ask only for rows that DifferenceMark
// gives a mark, as both painting methods do.
QColor DifferenceColour(int difference) {
  // Dark enough to read on the list's white, apart from each other for most eyes: orange-brown
  // for changed, blue for added.
  return static_cast<TEntryDifference>(difference) == TEntryDifference::Added
             ? QColor(0x00, 0x5A, 0xB5)
             : QColor(0xA8, 0x50, 0x00);
}

// The state is kept by reference and read anew at each paint, so it must outlive the delegate.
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

// The height is the same for every row, and the list relies on that through setUniformItemSizes;
// heights that depend on the row would need that setting turned off.
int TEntryListDelegate::SetLVItemHeight(int) const {
  return EntryRowHeight;
}

void TEntryListDelegate::DrawBmpFileType(QPainter& painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& row) const {
  const int index = row.row();
  const QRect rect = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  // Disabled is tested first, so a disabled list looks disabled even in the active window.
  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : option.state & QStyle::State_Active   ? QPalette::Active
                                                                             : QPalette::Inactive;
  const QColor background =
      option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
  const QColor foreground =
      option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

  painter.save();
  // The name is drawn into a rectangle far wider than the row, and this clip is what cuts it off
  // at the row's edge.
  painter.setClipRect(rect);
  painter.fillRect(rect, background);

  // The role's value indexes the icons directly, so whoever fills the rows must keep it within
  // TEntryKind. An invalid index falls back to ekOther.
  const TEntryKind kind = static_cast<TEntryKind>(
      row.isValid() ? row.data(EntryKindRole).toInt() : static_cast<int>(TEntryKind::ekOther));
  const QPixmap& icon = icons_[static_cast<std::size_t>(kind)];

  const QString name = row.data(Qt::DisplayRole).toString();
  const QVariant entryData = row.data(EntryIndexRole);
  // After sorting, the row number no longer equals the directory index, and both the size and the
  // written mark belong to the entry, not to the place.
  const int entry = entryData.isValid() ? entryData.toInt() : index;
  std::int32_t size = 0;
  if (entry >= 0 && entry < state_.EntryCount) {
    size = state_.WarEntries[static_cast<std::size_t>(entry)].Size;
  }
  const bool written = written_ != nullptr && written_->count(entry) != 0;
  if (details_ != nullptr) {
    if (!icon.isNull()) painter.drawPixmap(rect.left() + 2, rect.top() + 2, icon);
    DrawDetailsRow(painter, option, row, foreground);
    // The painter is restored before the frame is drawn, so the frame goes over the finished cells
    // and outside the row's clip and font settings.
    painter.restore();
    if (option.state & QStyle::State_HasFocus) DrawFocusFrame(painter, rect, foreground);
    return;
  }
  // A written entry's size is followed by a dot, a mark of this session.
  const QString sizeText = SizeText(size) + (written ? QStringLiteral(" \u2022") : QString());

  QFont bold = option.font;
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  // A changed or added entry's name follows its mark, both in the mark's colour.
  const int difference = row.data(EntryDifferenceRole).toInt();
  const QString mark = DifferenceMark(difference);
  const int markWidth = mark.isEmpty() ? 0 : boldMetrics.horizontalAdvance(mark + u' ');
  // A missing icon counts as 16 pixels wide, so the name still starts at 24. The mark is measured
  // as part of the name and the dot as part of the size, so either can push the size out of a
  // narrow row.
  const TRowLayout layout = LayoutRow(rect.width(), icon.isNull() ? 16 : icon.width(),
                                      markWidth + boldMetrics.horizontalAdvance(name),
                                      boldMetrics.horizontalAdvance(sizeText));

  if (!icon.isNull())
    painter.drawPixmap(rect.left() + layout.iconX, rect.top() + layout.iconY, icon);
  painter.setPen(foreground);
  // Drawn before the mark, because the mark may change the pen and the size has to keep the row's
  // normal colour.
  if (layout.sizeShown) {
    painter.setFont(bold);
    painter.drawText(QRect(rect.left() + layout.sizeX, rect.top() + layout.textY,
                           boldMetrics.horizontalAdvance(sizeText), rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, sizeText);
  }
  if (!mark.isEmpty()) {
    painter.setFont(bold);
    // A selected row keeps its highlight text colour, since the difference colours are chosen for
    // a white background. The pen is not set back afterwards, which is how the name gets the
    // mark's colour too.
    if (!selected) painter.setPen(DifferenceColour(difference));
    painter.drawText(
        QRect(rect.left() + layout.nameX, rect.top() + layout.textY, markWidth, rect.height()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, mark);
  }
  painter.setFont(option.font);
  painter.drawText(QRect(rect.left() + layout.nameX + markWidth, rect.top() + layout.textY,
                         rect.width() * 4, rect.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
  painter.restore();

  // The focused row gets a dotted frame, every other pixel of its edge. The style's own focus
  // frame is not used: Fusion and others draw it only after a focus change by keyboard, and the
  // current entry must be marked however it was chosen.
  if (option.state & QStyle::State_HasFocus) DrawFocusFrame(painter, rect, foreground);
}

// Ranks must be set on the rows before the list is sorted. An item of another type has no rank and
// is compared in Qt's own way.
bool TEntryRow::operator<(const QListWidgetItem& other) const {
  const auto* row = dynamic_cast<const TEntryRow*>(&other);
  return row != nullptr ? rank < row->rank : QListWidgetItem::operator<(other);
}

// Positions and widths are read from the header at each paint, so the cells follow a section the
// user resizes. The header's sections must stay in the order of TDetailsColumn, as the column
// number is cast straight to it.
void TEntryListDelegate::DrawDetailsRow(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& row, const QColor& foreground) const {
  const QRect rect = option.rect;
  const QVariant entryData = row.data(EntryIndexRole);
  const int entry = entryData.isValid() ? entryData.toInt() : row.row();
  const bool written = written_ != nullptr && written_->count(entry) != 0;
  painter.setPen(foreground);
  painter.setFont(option.font);
  for (int column = 0; column < DetailsColumnCount; ++column) {
    const auto which = static_cast<TDetailsColumn>(column);
    const int left = details_->sectionViewportPosition(column);
    const int width = details_->sectionSize(column);
    // The name column starts after the icon, as the list's own rows do.
    const int indent = which == TDetailsColumn::Name ? 24 : 4;
    // A name section 120 wide at 0 gives a cell from 24 with a width of 94. A section dragged
    // narrower than its indent gives a width of zero or less, and the cell is skipped.
    const QRect cell(rect.left() + left + indent, rect.top(), width - indent - 2, rect.height());
    if (cell.width() <= 0) continue;
    const int difference = row.data(EntryDifferenceRole).toInt();
    const QString mark = DifferenceMark(difference);
    const bool marked = which == TDetailsColumn::Name && !mark.isEmpty();
    const QString text = which != TDetailsColumn::Name
                             ? DetailsCellText(state_, entry, which, written)
                         : marked ? mark + u' ' + row.data(Qt::DisplayRole).toString()
                                  : row.data(Qt::DisplayRole).toString();
    const Qt::Alignment align = which == TDetailsColumn::Size || which == TDetailsColumn::Offset
                                    ? Qt::AlignRight
                                    : Qt::AlignLeft;
    // Each cell has its own save and restore, so its clip and a difference colour do not carry
    // over to the next column. Setting a clip replaces the row's, hence the intersection with the
    // row's rectangle.
    painter.save();
    painter.setClipRect(cell.intersected(rect));
    if (marked && !(option.state & QStyle::State_Selected)) {
      painter.setPen(DifferenceColour(difference));
    }
    painter.drawText(cell, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
  }
}

// Addresses that are not local files are passed over, so a drop of web links alone gives an empty
// list, which the drag and drop handlers refuse.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

TEntryListBox::TEntryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Qt emits clicked from within its release handler, so mouseReleaseEvent can read this flag as
  // soon as the base call returns.
  connect(this, &QListWidget::clicked, this, [this] { clickedOnRelease_ = true; });

  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setObjectName("LV_Header");
  auto* headings = new QStandardItemModel(0, DetailsColumnCount, header_);
  for (int column = 0; column < DetailsColumnCount; ++column) {
    headings->setHorizontalHeaderItem(
        column, new QStandardItem(DetailsHeading(static_cast<TDetailsColumn>(column))));
  }
  // The sections exist only once the model supplies its columns, so this has to come before
  // resizeSection. The header owns the model and the list owns the header.
  header_->setModel(headings);
  header_->setSectionsClickable(true);
  header_->setSortIndicatorShown(true);
  // Section -1 shows no sort arrow until a column is chosen.
  header_->setSortIndicator(-1, Qt::AscendingOrder);
  header_->setStretchLastSection(true);
  header_->setFocusPolicy(Qt::NoFocus);
  const int widths[DetailsColumnCount] = {120, 70, 80, 84, 60};
  for (int column = 0; column < DetailsColumnCount; ++column) {
    header_->resizeSection(column, widths[column]);
  }
  header_->hide();
  // The cells are painted in the viewport, which does not repaint by itself when a header section
  // changes.
  connect(header_, &QHeaderView::sectionResized, viewport(), [this] { viewport()->update(); });
}

void TEntryListBox::SetDetails(bool on) {
  details_ = on;
  header_->setVisible(on);
  // The delegate must be installed before this call: one set later would not have the header and
  // would go on painting plain rows.
  if (auto* rows = dynamic_cast<TEntryListDelegate*>(itemDelegate())) {
    rows->SetDetailsHeader(on ? header_ : nullptr);
  }
  updateGeometries();
  viewport()->update();
}

void TEntryListBox::updateGeometries() {
  const int top = details_ ? header_->sizeHint().height() : 0;
  // The margin comes first, because the viewport's geometry read below must already leave room for
  // the header, which is then placed in the strip just above it.
  setViewportMargins(0, top, 0, 0);
  QListWidget::updateGeometries();
  if (details_) {
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - top, area.width(), top);
  }
}

void TEntryListBox::RestoreBeforeUserChange() {
  // The selection goes back first, and NoUpdate keeps the move of the focused row from altering it
  // again. A saved row of -1 gives an invalid index and leaves no focused row. As the row is saved
  // by number, call this before rows are reordered or removed.
  selectionModel()->select(selectionBefore_, QItemSelectionModel::ClearAndSelect);
  selectionModel()->setCurrentIndex(model()->index(currentBefore_, 0),
                                    QItemSelectionModel::NoUpdate);
}

void TEntryListBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
    event->accept();
    emit RowEntered();
    return;
  }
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
  // Dragging from a selected row carries the selection out; from any other row it selects the
  // rows it passes, as the list always did.
  const QModelIndex under = indexAt(event->position().toPoint());
  // This must run before the base handler, which may select the row pressed; after it, a plain
  // press on an unselected row could pass for a press on a selected one and start a drag.
  setDragEnabled(event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
                 under.isValid() && selectionModel()->isSelected(under));
  QListWidget::mousePressEvent(event);
}

void TEntryListBox::mouseReleaseEvent(QMouseEvent* event) {
  clickedOnRelease_ = false;
  QListWidget::mouseReleaseEvent(event);
  // Press on row 2 and release on row 5, and Qt sends no clicked, so the changed selection is
  // reported here. A plain click sets the flag and is not reported a second time.
  if (!clickedOnRelease_ &&
      (currentRow() != currentBefore_ || selectionModel()->selection() != selectionBefore_)) {
    emit MouseSelectionChanged();
  }
}

QString TEntryListBox::EmptyHint() {
  return QCoreApplication::translate("tarvex::TEntryListBox",
                                     "File > Open War*.Dir to open an archive");
}

void TEntryListBox::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  // Rows hidden by a filter still count, so the hint appears for a list without rows, not for a
  // filter that matches nothing.
  if (count() != 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, EmptyHint());
}

bool TEntryListBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && TooltipOf) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex under = indexAt(help->pos());
    // The callback gets the row as shown, not the directory index, and has to map it itself after
    // a sort.
    const QString tip = under.isValid() ? TooltipOf(under.row()) : QString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(under));
    }
    // Returning true keeps Qt from going on to show a tooltip of its own. The rectangle passed
    // above lets Qt hide the tip once the mouse leaves the row.
    return true;
  }
  return QListWidget::viewportEvent(event);
}

void TEntryListBox::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this || DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  // Copy is set outright, so a source that would also offer a move does not take the drop for one.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TEntryListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this || DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// The base handler is not called, so Qt adds no rows of its own; changing the list is left to
// OnFilesDropped. The row handed over is the place in the list, and it is empty when the drop
// lands where no row is.
void TEntryListBox::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (event->source() == this || files.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  const QModelIndex under = indexAt(event->position().toPoint());
  std::optional<int> row;
  if (under.isValid()) row = under.row();
  if (OnFilesDropped) OnFilesDropped(files, row);
}

// The items passed in are ignored, as the callback decides what is carried. Qt takes ownership of
// the result, so the callback must return a new object each time; a null result starts no drag.
QMimeData* TEntryListBox::mimeData(const QList<QListWidgetItem*>&) const {
  return OnDragOut ? OnDragOut() : nullptr;
}

QStringList TEntryListBox::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

// Offering copy alone also keeps a drag out from ending as a move, after which Qt would remove the
// dragged rows from the list.
Qt::DropActions TEntryListBox::supportedDropActions() const {
  return Qt::CopyAction;
}

}  // namespace tarvex
