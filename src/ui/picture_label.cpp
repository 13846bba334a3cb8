/*
 * Draws a label's pixmap at a zoom factor without smoothing. SetZoom and ShowPixmap both go
 * through Fit, which sizes the label to the zoomed picture, and paintEvent scales just the exposed
 * part.
 */
#include "ui/picture_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tarvex {

void TPictureLabel::SetZoom(double zoom) {
  // Zero, negative and NaN factors fall back to 1, so paintEvent can divide by zoom_.
  zoom_ = zoom > 0 ? zoom : 1.0;
  Fit();
  update();
}

void TPictureLabel::ShowPixmap(const QPixmap& pixmap) {
  setPixmap(pixmap);
  Fit();
}

void TPictureLabel::Fit() {
  const QPixmap shown = pixmap();
  if (shown.isNull()) return;
  // At least one pixel each way: a width of 3 at zoom 0.1 rounds to 0 and becomes 1.
  resize(std::max(1, int(std::lround(shown.width() * zoom_))),
         std::max(1, int(std::lround(shown.height() * zoom_))));
}

void TPictureLabel::paintEvent(QPaintEvent* event) {
  const QPixmap shown = pixmap();
  if (zoom_ == 1.0 || shown.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setClipRect(event->rect());
  // Only the whole source pixels under the exposed rectangle are drawn.
  const QRect exposed = event->rect();
  const int left = std::max(0, int(std::floor(exposed.left() / zoom_)));
  const int top = std::max(0, int(std::floor(exposed.top() / zoom_)));
  // QRect::right() is the last pixel inside, hence the + 1. At zoom 2, exposed columns 3 to 6 give
  // left = 1 and right = 4, so source columns 1 to 3 are drawn at x = 2 to 8.
  const int right = std::min(shown.width(), int(std::ceil((exposed.right() + 1) / zoom_)));
  const int bottom = std::min(shown.height(), int(std::ceil((exposed.bottom() + 1) / zoom_)));
  if (right <= left || bottom <= top) return;
  const QRect from(left, top, right - left, bottom - top);
  const QRectF to(left * zoom_, top * zoom_, from.width() * zoom_, from.height() * zoom_);
  painter.drawPixmap(to, shown, from);
}

}  // namespace tarvex
