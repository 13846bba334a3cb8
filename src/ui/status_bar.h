#pragma once

#include <QStatusBar>
#include <array>
#include <cstdint>

namespace tarvex {

inline constexpr int StatusBarHeight = 19;

// The status bar SB: two text panels with raised bevels. Panel 0 has a text mode (the outcome of
// the last command) and a progress mode, in which DrawPanel paints the progress bar.
class TStatusBar : public QStatusBar {
 public:
  explicit TStatusBar(QWidget* parent);

  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const { return texts_[static_cast<std::size_t>(panel)]; }
  // What the panel shows, as assistive tools read it: its text, or in progress mode the hint
  // and the percentage done.
  QString PanelReading(int panel) const;
  void SetPanelWidth(int panel, int width);
  int PanelWidth(int panel) const { return widths_[static_cast<std::size_t>(panel)]; }

  void SetProgressMode(bool on);
  bool ProgressMode() const { return progressMode_; }
  // The percentage the progress bar shows, 0 to 100.
  void SetProgressPercent(std::uint8_t percent);
  std::uint8_t ProgressPercent() const { return percent_; }

  // The panel's rectangle inside its bevel, in the status bar's coordinates.
  QRect PanelRect(int panel) const;

  // Paints panel 0 in progress mode: a blue bar of ProgressBarWidth pixels, and the hint
  // ProgressPanelText in white on opaque blue at (3, 3) of the status bar.
  void DrawPanel(QPainter& painter, int panel, const QRect& rect) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QString, 2> texts_;
  std::array<int, 2> widths_{200, 50};
  bool progressMode_ = false;
  std::uint8_t percent_ = 0;
};

}  // namespace tarvex
