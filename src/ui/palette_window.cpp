/*
 * Shows a palette as a grid of swatches in a small tool window with a caption. TPaletteWindow
 * hands each new palette to its TPaletteGrid, which trims it once so that painting, hit testing
 * and tooltips can index it without further checks on the two lists. CellRect gives the geometry
 * that both the painting and the tooltips use, and IndexAt is its inverse.
 */
#include "ui/palette_window.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace tarvex {

TPaletteGrid::TPaletteGrid(QWidget* parent) : QWidget(parent) {
  setObjectName("PaletteGrid");
  setFixedSize(sizeHint());
  setMouseTracking(true);
}

QSize TPaletteGrid::sizeHint() const {
  // 16 cells of 18 pixels make 288; the one pixel more closes the grid at the right and bottom,
  // since each swatch leaves out its cell's left and top pixel.
  return {Columns * CellSize + 1, Columns * CellSize + 1};
}

void TPaletteGrid::SetPalette(TShownPalette palette) {
  palette_ = std::move(palette);
  if (palette_.colours.size() > PaletteSize) palette_.colours.resize(PaletteSize);
  // A list of used entries that is too short is filled up with true, so the missing ones count as
  // used. An empty list stays empty, which means not known, and nothing is crossed out.
  if (!palette_.used.empty()) palette_.used.resize(palette_.colours.size(), true);
  update();
}

QRect TPaletteGrid::CellRect(int index) const {
  // Index 33 lies in column 33 % 16 = 1 and row 33 / 16 = 2, so its cell starts at (18, 36).
  return {index % Columns * CellSize, index / Columns * CellSize, CellSize, CellSize};
}

int TPaletteGrid::IndexAt(const QPoint& point) const {
  // Tested before dividing, because integer division rounds towards zero: x = -5 would give column
  // 0.
  if (point.x() < 0 || point.y() < 0) return -1;
  const int column = point.x() / CellSize;
  const int row = point.y() / CellSize;
  if (column >= Columns || row >= Columns) return -1;
  const int index = row * Columns + column;
  // A cell past the palette's size is no swatch, so it has no tooltip either.
  return index < static_cast<int>(palette_.colours.size()) ? index : -1;
}

QString TPaletteGrid::SwatchText(int index) const {
  if (index < 0 || index >= static_cast<int>(palette_.colours.size())) return {};
  const TRgb& colour = palette_.colours[static_cast<std::size_t>(index)];
  QString text =
      tr("Index %1: %2, %3, %4").arg(index).arg(colour.red).arg(colour.green).arg(colour.blue);
  if (!palette_.used.empty() && !palette_.used[static_cast<std::size_t>(index)]) {
    text += tr(" (unused)");
  }
  return text;
}

void TPaletteGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  for (int index = 0; index < Columns * Columns; ++index) {
    // Leaves a 17 x 17 swatch; the background showing through at the left and top forms the grid
    // lines.
    const QRect cell = CellRect(index).adjusted(1, 1, 0, 0);
    if (index >= static_cast<int>(palette_.colours.size())) {
      painter.setPen(palette().mid().color());
      // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
      // so both are reduced to stay inside the cell.
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
      continue;
    }
    const TRgb& colour = palette_.colours[static_cast<std::size_t>(index)];
    const QColor shown(colour.red, colour.green, colour.blue);
    painter.fillRect(cell, shown);
    if (!palette_.used.empty() && !palette_.used[static_cast<std::size_t>(index)]) {
      // A cross in the colour that stands out most against the swatch.
      painter.setPen(shown.lightness() < 128 ? Qt::white : Qt::black);
      painter.drawLine(cell.topLeft() + QPoint(2, 2), cell.bottomRight() - QPoint(2, 2));
      painter.drawLine(cell.topRight() + QPoint(-2, 2), cell.bottomLeft() + QPoint(2, -2));
    }
  }
}

bool TPaletteGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = IndexAt(help->pos());
    if (index < 0) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // The cell is passed as the tip's area, so Qt hides the tip once the mouse leaves that
      // swatch.
      QToolTip::showText(help->globalPos(), SwatchText(index), this, CellRect(index));
    }
    return true;
  }
  return QWidget::event(event);
}

TPaletteWindow::TPaletteWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("PaletteWindow");
  setWindowTitle(tr("Palette"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  caption_->setObjectName("PaletteCaption");
  layout->addWidget(caption_);
  grid_ = new TPaletteGrid(this);
  layout->addWidget(grid_);
  // Ties the window's size to the layout's size hint, so the user cannot resize it and it follows
  // the caption.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPaletteWindow::Show(const QString& caption, TShownPalette palette) {
  caption_->setText(caption);
  grid_->SetPalette(std::move(palette));
  grid_->setAccessibleName(caption);
  // The window takes the caption's width at once, not only when its layout is next run.
  adjustSize();
}

void TPaletteWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

}  // namespace tarvex
