#pragma once

#include <QImage>
#include <QWidget>

namespace tarvex {

// The image control: its picture at a zoom factor, drawn pixel-sharp (nearest neighbour), with
// the size of the zoomed picture. Each paint converts only the part in sight, straight from the
// picture, which may stand upside down (a raster's own rows, see RasterRowsAsQImage): it is drawn
// mirrored back, so no copy of the whole picture is made for the screen.
class TPictureView : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture, bool upsideDown);
  void Clear();
  bool HasPicture() const { return !picture_.isNull(); }
  // The picture the right way up, the top line first (a copy when it is held upside down).
  QImage Picture() const;
  QSize PictureSize() const { return picture_.size(); }

  double Zoom() const { return zoom_; }
  // The view takes the size of its picture at `zoom`.
  void SetZoom(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();
  // At 1:1, a picture held upside down whose lines Qt would otherwise convert and mirror on each
  // paint: the lines of `source` (in the picture's own line order) converted the right way up
  // into a kept image and copied to the screen. False when the picture is of another format.
  bool PaintRowsInSight(const QRect& source);

  QImage picture_;
  bool upsideDown_ = false;
  double zoom_ = 1.0;
  QImage inSight_;  // the lines last painted, kept for the next paint
};

}  // namespace tarvex
