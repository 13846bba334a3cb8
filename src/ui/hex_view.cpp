#include "ui/hex_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <span>

#include "ui/entry_facts.h"

namespace tarvex {

namespace {

constexpr std::int64_t BytesPerRow = 16;

}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  // A scroll bar has an int range: the rows of a 2 GB entry (134 million) still fit.
  verticalScrollBar()->setSingleStep(1);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          [this] { viewport()->update(); });
}

void THexView::SetBytes(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

std::int64_t THexView::RowCount() const {
  return (static_cast<std::int64_t>(bytes_.size()) + BytesPerRow - 1) / BytesPerRow;
}

int THexView::LineHeight() const {
  return std::max(1, fontMetrics().height());
}

void THexView::UpdateScrollRange() {
  const int visible = std::max(1, viewport()->height() / LineHeight());
  const std::int64_t last = std::max<std::int64_t>(0, RowCount() - visible);
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::int64_t>(last, INT32_MAX)));
  verticalScrollBar()->setPageStep(visible);
  const int width = fontMetrics().horizontalAdvance(QString(78, u'0'));
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  painter.setPen(palette().color(QPalette::Text));
  const int line = LineHeight();
  const std::int64_t first = verticalScrollBar()->value();
  const std::int64_t rows =
      std::clamp<std::int64_t>(RowCount() - first, 0, viewport()->height() / line + 1);
  const int x = 4 - horizontalScrollBar()->value();
  const int ascent = fontMetrics().ascent();
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t offset = (first + i) * BytesPerRow;
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(BytesPerRow, std::int64_t(bytes_.size()) - offset));
    const std::span<const std::uint8_t> row(bytes_.data() + offset, count);
    painter.drawText(x, int(i) * line + ascent, HexRowText(row, std::uint64_t(offset)));
  }
  firstDrawn_ = first;
  drawn_ = rows;
}

}  // namespace tarvex
