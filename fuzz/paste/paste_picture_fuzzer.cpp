// A picture file from the input pasted over a small picture, plain or stretched by the first
// byte, as the paste does with a clipboard bitmap: reduced, written as an 8-bit BMP, and read back
// as the same picture.
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "colour/bmp_writer.h"
#include "paste/clipboard_paste.h"
#include "paste/picture_reduction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Qt's own decoders may take up to their allocation limit (256 MB by default) for a picture
  // whose header claims a huge size; a lower limit keeps the run within the fuzzer's memory.
  static const bool limited = [] {
    QImageReader::setAllocationLimit(32);
    return true;
  }();
  (void)limited;
  const auto mode = data[0] & 1 ? tarvex::TPasteMode::Plain : tarvex::TPasteMode::Stretched;
  QImage bitmap;
  if (!bitmap.loadFromData(data + 1, static_cast<int>(size - 1))) return 0;
  if (static_cast<std::int64_t>(bitmap.width()) * bitmap.height() > 4'000'000) return 0;

  QImage displayed(37 + data[0] % 17, 23, QImage::Format_RGB32);
  displayed.fill(qRgb(10, 200, 30));
  const QImage work = tarvex::ComposeWorkPicture(displayed, bitmap, mode);
  if (work.size() != displayed.size()) std::abort();
  const tarvex::TIndexedPicture reduced = tarvex::ReduceToOptimizedPalette(work);
  const std::vector<std::uint8_t> bmp = tarvex::EncodeBmp8(reduced);
  if (bmp.size() != tarvex::Bmp8FileSize(reduced.width, reduced.height)) std::abort();
  QImage back;
  if (!back.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP")) std::abort();
  if (back.convertToFormat(QImage::Format_RGB32) !=
      tarvex::IndexedToQImage(reduced).convertToFormat(QImage::Format_RGB32)) {
    std::abort();
  }
  return 0;
}
