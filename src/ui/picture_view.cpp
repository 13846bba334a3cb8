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

bool TPictureView::PaintRowsInSight(const QRect& source) {
  const bool indexed = picture_.format() == QImage::Format_Indexed8;
  if (!indexed && picture_.format() != QImage::Format_BGR888) return false;
  // The lines in sight, the right way up, in the screen's own format: a plain copy to draw.
  if (inSight_.width() < source.width() || inSight_.height() < source.height()) {
    inSight_ = QImage(source.size().expandedTo(inSight_.size()), QImage::Format_RGB32);
    if (inSight_.isNull()) return false;
  }
  const QList<QRgb> colours = indexed ? picture_.colorTable() : QList<QRgb>();
  QRgb table[256] = {};
  for (qsizetype i = 0; i < std::min<qsizetype>(colours.size(), 256); ++i) table[i] = colours[i];
  const int height = picture_.height();
  for (int y = 0; y < source.height(); ++y) {
    // Line v of the view shows line height - 1 - v of the picture: the lowest line of `source`
    // comes first.
    const uchar* from = picture_.constScanLine(source.bottom() - y);
    auto* to = reinterpret_cast<QRgb*>(inSight_.scanLine(y));
    if (indexed) {
      from += source.left();
      for (int x = 0; x < source.width(); ++x) to[x] = table[from[x]];
    } else {
      from += 3 * source.left();
      for (int x = 0; x < source.width(); ++x, from += 3) {
        to[x] = 0xFF000000u | QRgb(from[2]) << 16 | QRgb(from[1]) << 8 | from[0];
      }
    }
  }
  QPainter painter(this);
  painter.drawImage(QPoint(source.left(), height - 1 - source.bottom()), inSight_,
                    QRect(QPoint(0, 0), source.size()));
  return true;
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
  if (upsideDown_ && zoom_ == 1.0 && PaintRowsInSight(source)) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setClipRect(event->rect());
  painter.setTransform(toView);
  painter.drawImage(source.topLeft(), picture_, source);
}

}  // namespace tarvex
