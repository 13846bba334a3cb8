/*
 * Decides and carries out paste and copy for an archive entry. A paste takes the displayed picture
 * and the clipboard bitmap through ComposeWorkPicture to an 8-bit picture, shows it, and after a
 * Yes encodes it into WorkFile, reads it back into EntryBuffer and updates the archive. A refusal
 * leaves the displayed picture as it was. EntryBuffer is shared: EntryPaletteOf fills and empties
 * it, so it has to run before the paste puts its own bytes there.
 */
#include "paste/clipboard_paste.h"

#include <QPainter>

#include "archive/entry_data.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "support/file_io.h"
#include "support/formatting.h"

namespace tarvex {

namespace {

std::string UpperExtension(const TWarDirEntry& record) {
  return UpperCaseAscii(ExtensionOf(record.NameText()));
}

// A plain stretch: each target pixel takes the source pixel its position falls on, with no
// smoothing, in width and height independently.
QImage StretchNearest(const QImage& bitmap, QSize size) {
  // At its own size every pixel falls on itself; a picture without alpha is then drawn as a copy.
  if (bitmap.size() == size) {
    return bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
  }
  // One fixed format of 32 bits a pixel, which the casts of the scan lines to QRgb below rely on.
  const QImage source = bitmap.convertToFormat(QImage::Format_ARGB32);
  QImage stretched(size, QImage::Format_ARGB32);
  if (source.isNull() || stretched.isNull()) return QImage();
  const auto sourceWidth = static_cast<std::uint64_t>(source.width());
  const auto sourceHeight = static_cast<std::uint64_t>(source.height());
  const auto width = static_cast<std::uint64_t>(size.width());
  const auto height = static_cast<std::uint64_t>(size.height());
  std::vector<int> column(static_cast<std::size_t>(width));
  for (std::uint64_t x = 0; x < width; ++x) {
    // Rounds down, so the index stays below sourceWidth: 4 pixels stretched to 6 give columns 0,
    // 0, 1, 2, 2, 3. The product is taken in 64 bits so that large widths do not overflow.
    column[static_cast<std::size_t>(x)] = static_cast<int>(x * sourceWidth / width);
  }
  for (std::uint64_t y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(
        source.constScanLine(static_cast<int>(y * sourceHeight / height)));
    auto* to = reinterpret_cast<QRgb*>(stretched.scanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < column.size(); ++x) to[x] = from[column[x]];
  }
  return stretched;
}

}  // namespace

std::optional<TBmpPalette> EntryPaletteOf(TVarConst& state, std::int32_t index) {
  if (index < 0 || index >= state.EntryCount) return std::nullopt;
  ReadEntry(state, index);
  std::optional<TBmpPalette> palette = BmpPaletteOf(state.EntryBuffer);
  // Emptied once the palette is taken, so that the entry's old bytes do not linger in the shared
  // buffer.
  state.EntryBuffer.clear();
  return palette;
}

TPasteTarget PasteTargetOf(const TWarDirEntry& record) {
  // The extension is tested first, so a .BMP entry takes a picture even when its TextFlag is 1.
  if (UpperExtension(record) == ".BMP") return TPasteTarget::Bitmap;
  if (record.TextFlag == 1) return TPasteTarget::Text;
  return TPasteTarget::Refused;
}

QImage ComposeWorkPicture(const QImage& displayed, const QImage& bitmap, TPasteMode mode) {
  QImage work(displayed.size(), QImage::Format_RGB32);
  // Null when `displayed` has no size or the memory is not to be had; the caller must test for it.
  if (work.isNull()) return work;
  // Where the bitmap is transparent, the displayed picture (plain) or black (stretched) shows.
  work.fill(Qt::black);
  QPainter painter(&work);
  if (mode == TPasteMode::Plain) {
    painter.drawImage(QPoint(0, 0), displayed);
    painter.drawImage(QPoint(0, 0), bitmap);
  } else {
    const QImage stretched = StretchNearest(bitmap, work.size());
    if (stretched.isNull()) return QImage();
    painter.drawImage(QPoint(0, 0), stretched);
  }
  // The painter has to let go of the picture before it is returned.
  painter.end();
  return work;
}

TPasteResult PasteClipboard(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index,
                            const QImage& displayed, const std::optional<QImage>& clipboardBitmap,
                            TPasteMode mode, const TShowPicture& show,
                            const TPasteColours& colours) {
  // Starts with the given picture, so each early return hands back what was on display with all
  // flags false, apart from appendText for a text entry.
  TPasteResult result{displayed};
  if (index < 0 || index >= state.EntryCount) return result;
  const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
  const std::string name = record.NameText();
  switch (PasteTargetOf(record)) {
    case TPasteTarget::Text:
      result.appendText = true;
      return result;
    case TPasteTarget::Refused:
      frontEnd.SetStatusText(CannotPasteResourceText);
      return result;
    case TPasteTarget::Bitmap:
      break;
  }
  if (!clipboardBitmap || clipboardBitmap->isNull()) {
    frontEnd.SetStatusText(NoBitmapOnClipboardText);
    return result;
  }
  if (displayed.isNull()) {
    frontEnd.SetStatusText(name + " Not Pasted: no picture on display");
    return result;
  }
  // A size of 0 stands for a picture that cannot be written as an 8-bit BMP; it is tested before
  // any drawing is done.
  if (Bmp8FileSize(displayed.width(), displayed.height()) == 0) {
    frontEnd.SetStatusText(name + " Not Pasted: the picture is too large for an 8-bit BMP");
    return result;
  }
  std::optional<TBmpPalette> entryPalette;
  if (colours.keepEntryPalette) {
    // Read before the picture is composed, so that an entry without a palette is refused early,
    // with the display unchanged.
    entryPalette = EntryPaletteOf(state, index);
    if (!entryPalette) {
      frontEnd.SetStatusText(name + NoPaletteToKeepText);
      return result;
    }
  }
  frontEnd.SetStatusText(PasteWorkingText);

  // Exactly one of the two is filled: the new palette's picture or the entry palette's.
  TIndexedPicture reduced;
  TRemappedPicture remapped;
  {
    // The work picture lives only in this block, so its memory is free before the indexed picture
    // is converted for display.
    const QImage work = ComposeWorkPicture(displayed, *clipboardBitmap, mode);
    if (work.isNull()) {
      frontEnd.SetStatusText(name + " Not Pasted: not enough memory for the picture");
      return result;
    }
    if (entryPalette) {
      remapped = RemapToBmpPalette(work, *entryPalette, colours.dither);
    } else {
      reduced = ReduceToOptimizedPalette(work);
    }
  }
  QImage shown = entryPalette ? IndexedToQImage(remapped) : IndexedToQImage(reduced);
  if (shown.isNull()) {
    frontEnd.SetStatusText(name + " Not Pasted: not enough memory for the picture");
    return result;
  }
  result.displayed = shown;
  result.pictureChanged = true;
  if (show) show(shown);

  // After a No the new picture stays on display with pictureChanged true, while the archive keeps
  // its old entry.
  if (!frontEnd.AskYesNo(PasteQuestionText)) return result;

  state.EntryBuffer.clear();
  {
    // The guard's block ends before the archive is updated, so the new bytes must be in
    // EntryBuffer by then. The guard is made before the write, so it also covers a write or read
    // that throws.
    TRemoveFileOnExit guard(state.WorkFile);
    WritePrivateFile(state.WorkFile, entryPalette
                                         ? EncodeBmp8(remapped.width, remapped.height,
                                                      remapped.pixels, remapped.palette.bytes)
                                         : EncodeBmp8(reduced));
    ReadPrivateFile(state.WorkFile, state.EntryBuffer);
  }
  result.archiveWritten = UpdateWARfromStream(state, frontEnd, static_cast<std::uint16_t>(index));
  return result;
}

TCopyDecision CopyDecisionFor(const TWarDirEntry& record, const QImage& displayed) {
  const std::string name = record.NameText();
  const std::string extension = UpperExtension(record);
  // The type is tested before the picture, so another kind of entry gets the plain message even
  // with nothing on display.
  if (extension != ".BMP" && extension != ".PCX")
    return {QImage(), name + " Not Copied to Clipboard"};
  if (displayed.isNull()) {
    return {QImage(), name + " Not Copied to Clipboard: no picture on display"};
  }
  // RGB32 has no alpha channel, so the copy goes out without transparency.
  return {displayed.convertToFormat(QImage::Format_RGB32), name + " Picture Copied to Clipboard"};
}

}  // namespace tarvex
