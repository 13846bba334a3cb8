/*
 * Draws bytes as hex rows and fetches them only while painting. SetBytes wraps its vector as a
 * source and hands it to SetSource, which stores size and source and rewinds the vertical scroll
 * bar, whose value is the number of the top row. paintEvent asks RowText for each row in sight,
 * and RowText calls the source.
 */
#include "ui/hex_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>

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

void THexView::SetSource(std::uint64_t size, TByteSource source) {
  // Without a source the size counts as 0, so there are no rows to ask for; source must be tested
  // before it is moved from.
  size_ = source ? size : 0;
  source_ = std::move(source);
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

void THexView::SetBytes(std::vector<std::uint8_t> bytes) {
  // std::function needs a copyable callable; a shared pointer lets the copies use one buffer.
  auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const std::uint64_t size = held->size();
  SetSource(size, [held](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
    if (offset >= held->size()) return 0;
    const std::size_t count = std::min<std::size_t>(into.size(), held->size() - offset);
    std::copy_n(held->begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    return count;
  });
}

std::int64_t THexView::RowCount() const {
  // Rounds up: 33 bytes make (33 + 15) / 16 = 3 rows, and 0 bytes make none.
  return static_cast<std::int64_t>((size_ + BytesPerRow - 1) / BytesPerRow);
}

QString THexView::RowText(std::int64_t row) const {
  if (row < 0 || row >= RowCount() || !source_) return {};
  const std::uint64_t offset = static_cast<std::uint64_t>(row) * BytesPerRow;
  std::array<std::uint8_t, BytesPerRow> bytes{};
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(BytesPerRow, size_ - offset));
  // Of 20 bytes, row 1 starts at 16 and wants 4. A source that returns fewer shortens the row, and
  // a larger count is capped at what was wanted.
  const std::size_t got = std::min(wanted, source_(offset, std::span(bytes.data(), wanted)));
  return HexRowText(std::span<const std::uint8_t>(bytes.data(), got), offset);
}

int THexView::LineHeight() const {
  return std::max(1, fontMetrics().height());
}

void THexView::UpdateScrollRange() {
  const int visible = std::max(1, viewport()->height() / LineHeight());
  // The highest top row: 100 rows with 30 visible scroll from 0 to 70.
  const std::int64_t last = std::max<std::int64_t>(0, RowCount() - visible);
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::int64_t>(last, INT_MAX)));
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
  // One row more than fits whole covers the cut one at the bottom: a height of 100 at 16 per line
  // gives 6 + 1 rows.
  const std::int64_t rows =
      std::clamp<std::int64_t>(RowCount() - first, 0, viewport()->height() / line + 1);
  const int x = 4 - horizontalScrollBar()->value();
  const int ascent = fontMetrics().ascent();
  for (std::int64_t i = 0; i < rows; ++i) {
    painter.drawText(x, static_cast<int>(i) * line + ascent, RowText(first + i));
  }
  drawn_ = rows;
}

}  // namespace tarvex
