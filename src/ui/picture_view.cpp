#include "ui/picture_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tarvex {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {}

void TPictureView::SetPicture(const QImage& picture, bool upsideDown) {
  picture_ = picture;
  upsideDown_ = upsideDown;
  Fit();
  update();
}

void TPictureView::Clear() {
  if (!accessibleName().isEmpty()) setAccessibleName(QString());
  picture_ = QImage();
  upsideDown_ = false;
  update();
}

QImage TPictureView::Picture() const {
  return upsideDown_ ? picture_.mirrored(false, true) : picture_;
}

void TPictureView::SetZoom(double zoom) {
  zoom_ = zoom > 0 ? zoom : 1.0;
  Fit();
  update();
}

void TPictureView::Fit() {
  if (picture_.isNull()) return;
  resize(std::max(1, int(std::lround(picture_.width() * zoom_))),
         std::max(1, int(std::lround(picture_.height() * zoom_))));
}

void TPictureView::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) return;
  // The picture's pixels in the view: scaled by the zoom, and line y of an upside-down picture
  // shown as line height - 1 - y.
  const double height = picture_.height();
  const QTransform toView = upsideDown_ ? QTransform(zoom_, 0, 0, -zoom_, 0, height * zoom_)
                                        : QTransform::fromScale(zoom_, zoom_);
  // Only the whole pixels under the exposed rectangle are drawn.
  const QRect source =
      toView.inverted().mapRect(QRectF(event->rect())).toAlignedRect() & picture_.rect();
  if (source.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setClipRect(event->rect());
  painter.setTransform(toView);
  painter.drawImage(source.topLeft(), picture_, source);
}

}  // namespace tarvex
