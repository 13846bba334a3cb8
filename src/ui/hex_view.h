#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarvex {

// A read-only hex view of one entry's bytes: a row of 16 bytes per line, its offset, the bytes in
// hex and as Latin-1 text. The bytes are read only for the rows in sight, as they are drawn, so
// that entries of hundreds of megabytes show and scroll as quickly as small ones.
class THexView : public QAbstractScrollArea {
 public:
  // Reads up to bytes.size() bytes at `offset` of the shown bytes; returns the count read.
  using TByteSource = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t>)>;

  explicit THexView(QWidget* parent = nullptr);

  // Shows `size` bytes that `source` reads on demand.
  void SetSource(std::uint64_t size, TByteSource source);
  // Shows bytes held in memory.
  void SetBytes(std::vector<std::uint8_t> bytes);

  std::uint64_t Size() const { return size_; }
  std::int64_t RowCount() const;
  // The text of row `row` as it is drawn; empty past the last row.
  QString RowText(std::int64_t row) const;
  // How many rows the last paint drew.
  std::int64_t DrawnRows() const { return drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateScrollRange();
  int LineHeight() const;

  std::uint64_t size_ = 0;
  TByteSource source_;
  std::int64_t drawn_ = 0;
};

}  // namespace tarvex
