#pragma once

#include <QLabel>

namespace tarvex {

// The image control: its picture at a zoom factor, drawn pixel-sharp (nearest neighbour). At 1
// it is a plain label; at any other factor it takes the zoomed size and draws the part in sight.
class TPictureLabel : public QLabel {
 public:
  explicit TPictureLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  double Zoom() const { return zoom_; }
  // The label takes the size of its picture at `zoom`.
  void SetZoom(double zoom);
  void ShowPixmap(const QPixmap& pixmap);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();
  double zoom_ = 1.0;
};

}  // namespace tarvex
