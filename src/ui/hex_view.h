#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <vector>

namespace tarvex {

// A read-only hex view of one entry's bytes: a row of 16 bytes per line, its offset, the bytes in
// hex and as Latin-1 text. Only the rows in sight are drawn, so that entries of hundreds of
// megabytes scroll as quickly as small ones.
class THexView : public QAbstractScrollArea {
 public:
  explicit THexView(QWidget* parent = nullptr);

  void SetBytes(std::vector<std::uint8_t> bytes);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::int64_t RowCount() const;
  // The rows the last paint drew: the first one and how many.
  std::int64_t FirstDrawnRow() const { return firstDrawn_; }
  std::int64_t DrawnRows() const { return drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateScrollRange();
  int LineHeight() const;

  std::vector<std::uint8_t> bytes_;
  std::int64_t firstDrawn_ = 0;
  std::int64_t drawn_ = 0;
};

}  // namespace tarvex
