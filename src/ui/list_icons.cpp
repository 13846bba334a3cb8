/*
 * Paints the list and toolbar images in code, pixel by pixel or with QPainter. ListIconImage and
 * ToolImage choose a painting function, and those share helpers for pages, folders, arrow heads
 * and small letters. List icons are opaque and carry their transparent colour in pixel (0, 0),
 * which TransparentIcon turns into alpha; tool images start out transparent. Later drawing covers
 * earlier, so the order of the calls matters.
 */
#include "ui/list_icons.h"

#include <QPainter>
#include <array>

namespace tarvex {

namespace {

const QColor Silver(189, 189, 189);
const QColor Ink(0, 0, 0);
const QColor Paper(255, 255, 255);
const QColor Shade(128, 128, 128);
const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);
const QColor Folder(230, 190, 60);
const QColor FolderDark(160, 120, 20);

// Letters 3 pixels wide and 5 high, one string per row.
std::array<const char*, 5> Glyph(char letter) {
  switch (letter) {
    case 'B':
      return {"110", "101", "110", "101", "110"};
    case 'M':
      return {"101", "111", "111", "101", "101"};
    case 'P':
      return {"110", "101", "110", "100", "100"};
    case 'C':
      return {"011", "100", "100", "100", "011"};
    case 'X':
      return {"101", "101", "010", "101", "101"};
    // A letter without a pattern, lower case included, leaves a gap of one letter's width.
    default:
      return {"000", "000", "000", "000", "000"};
  }
}

// Letters advance by 4 pixels, 3 for the letter and 1 for the gap: three letters from x = 2 start
// at 2, 6 and 10 and end at column 12. The caller picks x and y so that the word fits.
void DrawWord(QImage& image, int x, int y, const char* word, const QColor& colour) {
  for (; *word; ++word, x += 4) {
    const auto rows = Glyph(*word);
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        if (rows[static_cast<std::size_t>(row)][column] == '1') {
          image.setPixelColor(x + column, y + row, colour);
        }
      }
    }
  }
}

QImage Blank(const QColor& background) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(background);
  return image;
}

// A page with a folded top-right corner, from (left, top) to (right, bottom).
void DrawPage(QPainter& painter, int left, int top, int right, int bottom) {
  painter.setPen(Ink);
  painter.setBrush(Paper);
  // From (2, 0) to (13, 15) the corner is cut between (10, 0) and (13, 3); the two lines drawn
  // after it make the fold.
  const QPoint outline[] = {
      {left, top}, {right - 3, top}, {right, top + 3}, {right, bottom}, {left, bottom}};
  painter.drawPolygon(outline, 5);
  painter.drawLine(right - 3, top, right - 3, top + 3);
  painter.drawLine(right - 3, top + 3, right, top + 3);
}

QImage BitmapIcon() {
  QImage image = Blank(Silver);
  {
    QPainter painter(&image);
    DrawPage(painter, 2, 0, 13, 15);
    painter.fillRect(1, 5, 14, 7, Blue);
  }
  // The painter's block has ended, since DrawWord writes to the image directly. The word's rows 6
  // to 10 leave one row of the blue band free above and below.
  DrawWord(image, 2, 6, "BMP", Paper);
  return image;
}

QImage PcxIcon() {
  QImage image = Blank(Shade);
  // Each corner gets 3 + 2 + 1 blue pixels. Blue is thus the colour of pixel (0, 0), and
  // TransparentIcon cuts the corners off; the word is navy, so it stays.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3 - i; ++j) {
      image.setPixelColor(i, j, Blue);
      image.setPixelColor(15 - i, j, Blue);
      image.setPixelColor(i, 15 - j, Blue);
      image.setPixelColor(15 - i, 15 - j, Blue);
    }
  }
  {
    QPainter painter(&image);
    painter.fillRect(0, 4, 16, 8, QColor(192, 192, 192));
  }
  DrawWord(image, 2, 5, "PCX", Navy);
  return image;
}

QImage WaveIcon() {
  QImage image = Blank(Silver);
  QPainter painter(&image);
  DrawPage(painter, 4, 0, 15, 15);
  painter.setPen(Shade);
  for (int y = 3; y <= 12; y += 3) painter.drawLine(6, y, 13, y);
  painter.setPen(Ink);
  painter.setBrush(Ink);
  painter.drawRect(1, 6, 2, 4);
  const QPoint cone[] = {{3, 6}, {7, 2}, {7, 14}, {3, 10}};
  painter.setBrush(Navy);
  painter.drawPolygon(cone, 4);
  painter.setPen(Blue);
  // Angles are in sixteenths of a degree: from -60 through 120 degrees, a curve open towards the
  // cone on its left.
  painter.drawArc(6, 4, 5, 8, -60 * 16, 120 * 16);
  return image;
}

QImage TextIcon() {
  // No other part of the icon uses this red, so only the area outside the sheet turns transparent.
  QImage image = Blank(QColor(255, 0, 0));
  QPainter painter(&image);
  painter.setPen(Ink);
  painter.setBrush(QColor(255, 255, 200));
  painter.drawRect(2, 1, 11, 14);
  painter.setPen(Blue);
  for (int y = 5; y <= 13; y += 2) painter.drawLine(4, y, 11, y);
  painter.setPen(Ink);
  for (int x = 4; x <= 11; x += 2) painter.drawLine(x, 0, x, 2);
  return image;
}

QImage OtherIcon() {
  QImage image = Blank(Silver);
  QPainter painter(&image);
  DrawPage(painter, 2, 0, 13, 15);
  return image;
}

QImage ClearImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

void DrawFolder(QPainter& painter, int top) {
  painter.setPen(FolderDark);
  painter.setBrush(Folder);
  painter.drawRect(0, top + 2, 13, 9);
  painter.drawRect(1, top, 5, 2);
}

void DrawArrowHead(QPainter& painter, QPoint tip, int dx, int dy, const QColor& colour) {
  painter.setPen(colour);
  painter.setBrush(colour);
  // The base lies (dx, dy) behind the tip and spreads as far to both sides: tip (10, 10) with (0,
  // 3) gives (7, 7) and (13, 7), an arrow pointing down.
  const QPoint head[] = {
      tip, {tip.x() - dx - dy, tip.y() - dy + dx}, {tip.x() - dx + dy, tip.y() - dy - dx}};
  painter.drawPolygon(head, 3);
}

QImage OpenImage() {
  QImage image = ClearImage(16, 16);
  QPainter painter(&image);
  DrawFolder(painter, 4);
  painter.setPen(FolderDark);
  painter.setBrush(QColor(250, 220, 120));
  const QPoint flap[] = {{2, 8}, {15, 8}, {12, 15}, {0, 15}};
  painter.drawPolygon(flap, 4);
  painter.setPen(QPen(Navy, 1));
  painter.setBrush(Qt::NoBrush);
  // The upper half of a circle, from its right end over to the left; the arrow head is then set at
  // the right end.
  painter.drawArc(6, 0, 8, 8, 0, 180 * 16);
  DrawArrowHead(painter, {14, 6}, 0, 2, Navy);
  return image;
}

QImage ImportImage() {
  QImage image = ClearImage(16, 16);
  QPainter painter(&image);
  DrawFolder(painter, 5);
  painter.setPen(QPen(QColor(0, 128, 0), 2));
  painter.drawLine(10, 0, 10, 7);
  DrawArrowHead(painter, {10, 10}, 0, 3, QColor(0, 128, 0));
  return image;
}

QImage ExtractImage() {
  QImage image = ClearImage(16, 16);
  QPainter painter(&image);
  // Drawn from back to front at (4, 0), (2, 2) and (0, 4), each covering part of the one before.
  for (int i = 0; i < 3; ++i) {
    const int x = 4 - 2 * i;
    const int y = 2 * i;
    painter.setPen(Ink);
    painter.setBrush(Navy);
    painter.drawRect(x, y, 10, 10);
    painter.fillRect(x + 2, y + 1, 6, 3, Paper);
    painter.fillRect(x + 3, y + 6, 5, 4, Silver);
  }
  return image;
}

QImage CopyImage() {
  QImage image = ClearImage(16, 16);
  QPainter painter(&image);
  DrawPage(painter, 0, 0, 9, 11);
  DrawPage(painter, 6, 4, 15, 15);
  painter.setPen(Shade);
  for (int y = 8; y <= 13; y += 2) painter.drawLine(8, y, 13, y);
  return image;
}

QImage PasteImage() {
  QImage image = ClearImage(16, 16);
  QPainter painter(&image);
  painter.setPen(FolderDark);
  painter.setBrush(QColor(200, 150, 80));
  painter.drawRect(0, 2, 11, 13);
  painter.setBrush(Silver);
  painter.setPen(Ink);
  painter.drawRect(3, 0, 5, 3);
  DrawPage(painter, 6, 6, 15, 15);
  return image;
}

QImage HomePageImage() {
  QImage image = ClearImage(16, 20);
  QPainter painter(&image);
  // With antialiasing, a pen 1 pixel wide centred on a half coordinate fills whole pixels, hence
  // the .5 values of the outline.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Navy);
  painter.setBrush(QColor(60, 140, 230));
  painter.drawEllipse(QRectF(0.5, 4.5, 15, 15));
  painter.setBrush(QColor(40, 160, 60));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(3, 7, 5, 4));
  painter.drawEllipse(QRectF(8, 12, 5, 5));
  painter.setPen(QPen(QColor(200, 230, 255), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRectF(4.5, 4.5, 7, 15));
  painter.drawLine(QPointF(0.5, 12), QPointF(15.5, 12));
  return image;
}

}  // namespace

QImage ListIconImage(TEntryKind kind) {
  switch (kind) {
    case TEntryKind::ekBitmap:
      return BitmapIcon();
    case TEntryKind::ekPcx:
      return PcxIcon();
    case TEntryKind::ekWave:
      return WaveIcon();
    case TEntryKind::ekText:
      return TextIcon();
    case TEntryKind::ekOther:
      // Leaves the switch for OtherIcon, as does a value that names no kind.
      break;
  }
  return OtherIcon();
}

QPixmap TransparentIcon(const QImage& icon) {
  QImage clear = icon.convertToFormat(QImage::Format_ARGB32);
  // Pixels are compared in the untouched icon, not in the copy being cleared. Every pixel of this
  // colour goes, inside the drawing too, and the icon must hold at least one pixel.
  const QRgb key = icon.pixel(0, 0);
  for (int y = 0; y < clear.height(); ++y) {
    for (int x = 0; x < clear.width(); ++x) {
      if (icon.pixel(x, y) == key) clear.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return QPixmap::fromImage(clear);
}

QImage ToolImage(TToolImage which) {
  switch (which) {
    case TToolImage::Open:
      return OpenImage();
    case TToolImage::Import:
      return ImportImage();
    case TToolImage::Extract:
      return ExtractImage();
    case TToolImage::Copy:
      return CopyImage();
    case TToolImage::Paste:
      return PasteImage();
    case TToolImage::HomePage:
      break;
  }
  return HomePageImage();
}

}  // namespace tarvex
