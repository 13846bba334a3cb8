#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

#include "imaging/palettes.h"

namespace tarvex {

// A palette shown as it is: its colours, and which of them the picture's pixels use.
struct TShownPalette {
  std::vector<TRgb> colours;  // at most 256
  std::vector<bool> used;     // as many as colours; empty when not known
};

// The palette as a grid of 16 x 16 swatches in the order of their indices. An entry that no pixel
// uses is crossed out; the cells past the palette's size stay empty. Hovering over a swatch tells
// its index and colour.
class TPaletteGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int Columns = 16;
  static constexpr int CellSize = 18;

  explicit TPaletteGrid(QWidget* parent = nullptr);

  void SetPalette(TShownPalette palette);
  const TShownPalette& Palette() const { return palette_; }
  // The index of the swatch under `point`, or -1.
  int IndexAt(const QPoint& point) const;
  QRect CellRect(int index) const;
  // What the tooltip of swatch `index` says: "Index 17: 12, 34, 56", with " (unused)" after an
  // entry that no pixel uses.
  QString SwatchText(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TShownPalette palette_;
};

// The small window of View > Palette: what it shows (the entry and the picture's form, or why
// there is no palette), and the grid.
class TPaletteWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TPaletteWindow(QWidget* parent);

  // Shows the palette with a caption; without colours, the caption alone says why.
  void Show(const QString& caption, TShownPalette palette);
  QString Caption() const { return caption_->text(); }
  TPaletteGrid* Grid() const { return grid_; }

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* caption_;
  TPaletteGrid* grid_;
};

}  // namespace tarvex
