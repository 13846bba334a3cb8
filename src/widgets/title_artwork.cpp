/*
 * Paints the About box picture in code. TitleArtwork makes the image and hands one QPainter to
 * three painters in turn: the sky and moon down to y 150, the record rows from there to the
 * bottom, then the lettering over both. The order matters because later shapes cover earlier ones,
 * and a pen or brush set by one painter stays set for the next. Coordinates are literal pixels of
 * a 347 by 239 picture, so another size would need new numbers throughout.
 */
#include "widgets/title_artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "support/version.h"

namespace tarvex {

namespace {

void PaintSky(QPainter& p, const QRectF& area) {
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setColorAt(0.0, QColor(4, 6, 24));
  sky.setColorAt(0.55, QColor(20, 28, 80));
  sky.setColorAt(1.0, QColor(120, 60, 40));
  p.fillRect(area, sky);
  // Stars at fixed places, so that the picture is the same every time.
  std::uint32_t seed = 20250;
  // Two generator steps a star, in unsigned arithmetic that wraps at 32 bits. x falls in 0 to 346
  // and y in 0 to 119, above the horizon; shade, 150 to 254, is taken from the same state as y.
  for (int i = 0; i < 70; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double x = (seed >> 8) % 347;
    seed = seed * 1103515245u + 12345u;
    const double y = (seed >> 8) % 120;
    const int shade = 150 + static_cast<int>((seed >> 4) % 105);
    p.fillRect(QRectF(x, y, 1.2, 1.2), QColor(shade, shade, 255));
  }
  QRadialGradient moon(QPointF(290, 38), 22);
  moon.setColorAt(0.0, QColor(255, 250, 220));
  moon.setColorAt(0.8, QColor(230, 220, 170));
  moon.setColorAt(1.0, QColor(230, 220, 170, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(moon);
  p.drawEllipse(QPointF(290, 38), 22, 22);
}

// Rows of directory records running to the horizon, in green on black, like an archive's table.
void PaintRecords(QPainter& p) {
  const double horizon = 150;
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(0, horizon, 347, 239 - horizon), QColor(0, 0, 0));
  for (int row = 0; row < 9; ++row) {
    const double t = row / 9.0;
    // Squaring crowds the rows towards the horizon: row 0 covers y 150 to about 150.7, row 8 about
    // 220.3 to 235.1. The 0.8 leaves a gap below the row.
    const double y0 = horizon + (239 - horizon) * t * t;
    const double y1 = horizon + (239 - horizon) * ((row + 0.8) / 9.0) * ((row + 0.8) / 9.0);
    const int green = 60 + row * 20;
    for (int column = -6; column <= 6; ++column) {
      const double spread = 12 + 30 * t;
      const double x0 = 173.5 + (column - 0.45) * spread;
      const double x1 = 173.5 + (column + 0.45) * spread;
      QPainterPath cell;
      cell.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
      p.fillPath(cell, QColor(0, green, 0, 140 + row * 12));
    }
  }
}

void PaintTitle(QPainter& p) {
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setBold(true);
  big.setPixelSize(44);
  QPainterPath title;
  title.addText(0, 0, big, QStringLiteral("TARVANIX"));
  const QRectF bounds = title.boundingRect();
  // addText put the baseline at y 0, so this shift centres the word's bounds on x 173.5 and brings
  // the baseline to 92, inside the gradient's span of y 60 to 96.
  title.translate(173.5 - bounds.center().x(), 92);
  QLinearGradient gold(0, 60, 0, 96);
  gold.setColorAt(0.0, QColor(255, 255, 160));
  gold.setColorAt(0.5, QColor(255, 190, 40));
  gold.setColorAt(1.0, QColor(170, 80, 10));
  p.setPen(QPen(QColor(60, 20, 0), 2));
  p.setBrush(gold);
  p.drawPath(title);

  QFont small(QStringLiteral("DejaVu Sans"));
  small.setBold(true);
  small.setPixelSize(20);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  p.setFont(small);
  p.setPen(QColor(0, 255, 0));
  p.drawText(QRectF(0, 100, 347, 28), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("DATA EX"));
  QFont version(QStringLiteral("DejaVu Sans"));
  version.setPixelSize(11);
  p.setFont(version);
  p.setPen(QColor(200, 200, 200));
  p.drawText(QRectF(0, 222, 340, 16), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("v" TARVEX_VERSION));
}

}  // namespace

QImage TitleArtwork() {
  QImage art(TitleArtworkWidth, TitleArtworkHeight, QImage::Format_RGB32);
  art.fill(Qt::black);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing);
  PaintSky(p, QRectF(0, 0, TitleArtworkWidth, 150));
  PaintRecords(p);
  PaintTitle(p);
  return art;
}

}  // namespace tarvex
