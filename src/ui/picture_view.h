#pragma once

#include <QImage>
#include <QWidget>

namespace tarvex {

// The viewer's picture at 1:1. Each paint converts only the part that shows, straight from the
// picture, which may stand upside down (a raster's own rows, see RasterRowsAsQImage): it is
// drawn mirrored back, so no copy of the whole picture is made for the screen.
class TPictureView : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture, bool upsideDown);
  void Clear();
  bool HasPicture() const { return !picture_.isNull(); }
  // The picture the right way up, the top line first (a copy when it is held upside down).
  QImage Picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  bool upsideDown_ = false;
};

}  // namespace tarvex
