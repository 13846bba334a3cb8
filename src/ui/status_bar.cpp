/*
 * Draws a two-panel status bar by hand and announces changes in what it shows. The setters store a
 * text, width, mode or percentage and ask for a repaint with update(); paintEvent later draws from
 * those fields. Panel 0 has two faces: progress mode covers its stored text without erasing it, so
 * the text returns when the mode ends. Panel numbers index two-element arrays unchecked, so
 * callers must pass 0 or 1.
 */
#include "ui/status_bar.h"

#include <QPainter>
#include <QStyleOption>
#include <algorithm>

#include "packs/pack_progress.h"
#include "ui/accessibility.h"
#include "ui/core_texts.h"

namespace tarvex {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFixedHeight(StatusBarHeight);
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
  const bool changed = texts_[static_cast<std::size_t>(panel)] != text;
  texts_[static_cast<std::size_t>(panel)] = text;
  update();
  // Announced after the new text is stored, so PanelReading already gives it; setting the same
  // text again stays silent.
  if (changed) AnnounceStatusPanel(this, panel);
}

QString TStatusBar::PanelReading(int panel) const {
  if (panel == 0 && progressMode_) {
    return TranslatedCoreText(QString::fromLatin1(ProgressPanelText)) +
           QStringLiteral(": %1%").arg(percent_);
  }
  return texts_[static_cast<std::size_t>(panel)];
}

void TStatusBar::SetPanelWidth(int panel, int width) {
  widths_[static_cast<std::size_t>(panel)] = std::max(0, width);
  update();
}

void TStatusBar::SetProgressMode(bool on) {
  const bool changed = progressMode_ != on;
  progressMode_ = on;
  update();
  if (changed) AnnounceStatusPanel(this, 0);
}

void TStatusBar::SetProgressPercent(std::uint8_t percent) {
  const std::uint8_t before = percent_;
  // Values above 100 are held at 100, so 130 followed by 140 counts as no change. Outside progress
  // mode the value is kept without an announcement.
  percent_ = std::min<std::uint8_t>(percent, 100);
  update();
  if (progressMode_ && percent_ != before) AnnounceStatusPanel(this, 0);
}

// Panel 1 starts where panel 0 ends. With widths 200 and 50 and height 19, panel 1 is 50 by 19 at
// x 200; less one pixel of bevel a side, that leaves 48 by 17 at (201, 1).
QRect TStatusBar::PanelRect(int panel) const {
  const int left = panel == 0 ? 0 : widths_[0];
  const int width = widths_[static_cast<std::size_t>(panel)];
  return QRect(left, 0, width, height()).adjusted(1, 1, -1, -1);
}

void TStatusBar::DrawPanel(QPainter& painter, int panel, const QRect& rect) const {
  if (panel != 0) return;
  // QRect's right() is its last column; the bar's arithmetic takes the edge just past it.
  const int bar = ProgressBarWidth(rect.left(), rect.left() + rect.width(), percent_);
  painter.fillRect(QRect(rect.left(), rect.top(), bar, rect.height()), QColor(0, 0, 255));
  const QString hint = TranslatedCoreText(QString::fromLatin1(ProgressPanelText));
  const QFontMetrics metrics(font());
  const QRect textRect(3, 3, metrics.horizontalAdvance(hint), metrics.height());
  painter.fillRect(textRect, QColor(0, 0, 255));
  painter.setPen(QColor(255, 255, 255));
  painter.setFont(font());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, hint);
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  for (int panel = 0; panel < 2; ++panel) {
    const QRect inner = PanelRect(panel);
    const QRect outer = inner.adjusted(-1, -1, 1, 1);
    // Undoing the inset gives the full panel back; a panel of width 0 comes out 0 wide here and
    // gets no bevel.
    if (outer.width() <= 0) continue;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
    if (panel == 0 && progressMode_) {
      // DrawPanel changes pen and font; the saved state keeps them from reaching panel 1.
      painter.save();
      DrawPanel(painter, panel, inner);
      painter.restore();
      continue;
    }
    painter.save();
    painter.setClipRect(inner);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inner.adjusted(2, 0, -2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     texts_[static_cast<std::size_t>(panel)]);
    painter.restore();
  }
}

}  // namespace tarvex
