#pragma once

#include <QColor>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/var_const.h"

class QHeaderView;

namespace tarvex {

inline constexpr int EntryRowHeight = 18;

// The size column's text: plain decimal, "-" for 0 and "--" for -1, with one "." before the
// last three characters when the text is longer than three.
QString SizeText(std::int32_t size);

// The selection total of status panel 1: up to 1024 in bytes, beyond that in whole Kb, grouped
// with "." between thousands.
QString SelectionTotalText(std::int64_t total);

// Where a row's parts go, in the row's own coordinates.
struct TRowLayout {
  int iconX = 2;
  int iconY = 2;
  int nameX = 0;
  int textY = 3;
  bool sizeShown = false;
  int sizeX = 0;
};

// The size is shown only when size width + name width (both in bold) + 20 is less than the row's
// width; the name starts after the icon and 8 pixels of space.
TRowLayout LayoutRow(int rowWidth, int iconWidth, int boldNameWidth, int boldSizeWidth);

// Draws the rows of LV: the kind's icon over the row background, the name, and the entry's size
// in bold at the right edge when it fits.
class TEntryListDelegate : public QStyledItemDelegate {
 public:
  TEntryListDelegate(const TVarConst& state, QObject* parent);

  // Pixmaps of the five icons (with their transparent colour), by TEntryKind.
  void SetIcons(const std::array<QPixmap, 5>& icons) { icons_ = icons; }
  // The entries written in this session: their size is followed by a small dot.
  void SetWrittenEntries(const std::set<std::int32_t>* written) { written_ = written; }
  // The header of the Details view, whose sections place the columns; none for the list's own
  // rows.
  void SetDetailsHeader(const QHeaderView* header) { details_ = header; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void DrawBmpFileType(QPainter& painter, const QStyleOptionViewItem& option,
                       const QModelIndex& row) const;
  int SetLVItemHeight(int index) const;

 private:
  const TVarConst& state_;
  std::array<QPixmap, 5> icons_;
  const std::set<std::int32_t>* written_ = nullptr;
  const QHeaderView* details_ = nullptr;

  void DrawDetailsRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& row,
                      const QColor& foreground) const;
};

// The columns of the Details view, in their order.
enum class TDetailsColumn { Name, Size, Kind, Offset, Written };
inline constexpr int DetailsColumnCount = 5;

// The headings of the Details view's columns.
QString DetailsHeading(TDetailsColumn column);
// What a column shows for entry `index`; `written`: the entry was written in this session.
QString DetailsCellText(const TVarConst& state, std::int32_t index, TDetailsColumn column,
                        bool written);

// The list box LV. A click runs the viewer, and so does a change of the selection or of the
// focused row made with the keyboard, or by dragging the mouse from one row to another (which Qt
// does not count as a click).
class TEntryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TEntryListBox(QWidget* parent);

  // Puts the focused row and the selection back as they were before the last click, drag or key.
  void RestoreBeforeUserChange();

  // The line shown where the rows would be while the list has none.
  static QString EmptyHint();

  // The Details view: the same rows in columns under a header whose sections sort.
  void SetDetails(bool on);
  bool Details() const { return details_; }
  QHeaderView* DetailsHeader() const { return header_; }

  // Files dropped onto the list, with the row under the drop (none below the last row).
  std::function<void(const QStringList&, std::optional<int>)> OnFilesDropped;
  // The tooltip of a row.
  std::function<QString(int row)> TooltipOf;
  // What dragging the selected rows out carries.
  std::function<QMimeData*()> OnDragOut;

 signals:
  void KeyboardSelectionChanged();
  void MouseSelectionChanged();
  // Enter on the focused row.
  void RowEntered();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void updateGeometries() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override;

 private:
  int currentBefore_ = -1;
  QItemSelection selectionBefore_;
  bool clickedOnRelease_ = false;
  QHeaderView* header_ = nullptr;
  bool details_ = false;
};

// The role that carries an entry's TEntryKind.
inline constexpr int EntryKindRole = Qt::UserRole + 1;
// The role that carries the entry's index in the directory, whatever the row's place.
inline constexpr int EntryIndexRole = Qt::UserRole + 2;
// The role that carries how the entry differs from the archive compared with (TEntryDifference);
// none while nothing is compared.
inline constexpr int EntryDifferenceRole = Qt::UserRole + 3;

// The mark a row of a changed or added entry carries before its name, beside a colour of its own:
// "*" changed, "+" added; empty for the others.
QString DifferenceMark(int difference);
// The colour of that mark and of the name after it.
QColor DifferenceColour(int difference);

// A row of LV. Sorting the list puts the rows in the order of their ranks, in one step that keeps
// the selection, the focused row and the rows the filter hides with their entries.
class TEntryRow : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  int rank = 0;
  bool operator<(const QListWidgetItem& other) const override;
};

// The local files among dropped addresses.
QStringList DroppedFiles(const QMimeData* data);

}  // namespace tarvex
