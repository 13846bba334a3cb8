#include "ui/picture_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace tarvex {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {}

void TPictureView::SetPicture(const QImage& picture, bool upsideDown) {
  picture_ = picture;
  upsideDown_ = upsideDown;
  update();
}

void TPictureView::Clear() {
  picture_ = QImage();
  upsideDown_ = false;
  update();
}

QImage TPictureView::Picture() const {
  return upsideDown_ ? picture_.mirrored(false, true) : picture_;
}

void TPictureView::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) return;
  const QRect area = event->rect() & picture_.rect();
  if (area.isEmpty()) return;
  QPainter painter(this);
  if (!upsideDown_) {
    painter.drawImage(area.topLeft(), picture_, area);
    return;
  }
  // Line y of the widget is line height - 1 - y of the picture.
  const int height = picture_.height();
  painter.setTransform(QTransform(1, 0, 0, -1, 0, height));
  const QRect source(area.x(), height - 1 - area.bottom(), area.width(), area.height());
  painter.drawImage(source.topLeft(), picture_, source);
}

}  // namespace tarvex
