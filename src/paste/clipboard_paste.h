#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "archive/war_dir_entry.h"
#include "colour/bmp_palette.h"

namespace tarvex {

inline constexpr const char* NoBitmapOnClipboardText =
    "SORRY! I can paste only bitmaps from Clipboard :(";
inline constexpr const char* CannotPasteResourceText =
    "SORRY! I can paste the resource from Clipboard :(";
inline constexpr const char* PasteWorkingText = "Working...";
inline constexpr const char* PasteQuestionText =
    "Do you REALLY want to update this Tarvanix Data File?";

// Plain: the bitmap over the top-left corner of the picture at its own size. Stretched: the bitmap
// scaled over the whole picture.
enum class TPasteMode { Plain, Stretched };

// What a paste into an entry does, by the upper-cased extension of its name first (".BMP"
// receives a picture), then by its TextFlag (1 receives text).
enum class TPasteTarget { Bitmap, Text, Refused };
TPasteTarget PasteTargetOf(const TWarDirEntry& record);

// How the pasted picture gets its colours: a new palette of its own (the octree reduction), or
// the entry's own palette kept byte for byte, each pixel mapped onto it, with or without
// Floyd-Steinberg dithering.
struct TPasteColours {
  bool keepEntryPalette = false;
  bool dither = false;
};

// The palette of the BMP that entry `index` holds (see BmpPaletteOf): nothing when the entry is no
// BMP of 1, 4 or 8 bits with a Windows header. A read of the entry that fails throws StreamError.
std::optional<TBmpPalette> EntryPaletteOf(TVarConst& state, std::int32_t index);

// Said when the entry's palette is to be kept and the entry has none.
inline constexpr const char* NoPaletteToKeepText =
    " Not Pasted: the entry's picture has no palette";

struct TPasteResult {
  // The picture on display after the command: the given one unless the paste drew a new one.
  QImage displayed;
  bool pictureChanged = false;
  bool archiveWritten = false;
  // A text entry: the caller appends the clipboard's text to the editor as new last lines.
  bool appendText = false;
};

// The Paste command for entry `index`. `displayed` is the picture the view shows for this entry
// (null when it shows none: a picture that could not be decoded, a name in lower case);
// `clipboardBitmap` the bitmap on the clipboard, if any. For a BMP entry it draws the work
// picture, reduces it to the optimized palette or, as `colours` says, maps it onto the entry's own
// palette (the new displayed picture), asks
// PasteQuestionText and on Yes writes it as an 8-bit BMP through WorkFile and EntryBuffer with
// UpdateWARfromStream. A BMP entry with nothing on display is refused, so that no empty or wrong
// picture is written. An index outside the table does nothing. `show`, when given, receives the
// new displayed picture before the question, so that the user sees what the answer is about.
using TShowPicture = std::function<void(const QImage&)>;
TPasteResult PasteClipboard(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index,
                            const QImage& displayed, const std::optional<QImage>& clipboardBitmap,
                            TPasteMode mode, const TShowPicture& show = {},
                            const TPasteColours& colours = {});

// The work picture: 24-bit colour, the size of `displayed`.
QImage ComposeWorkPicture(const QImage& displayed, const QImage& bitmap, TPasteMode mode);

struct TCopyDecision {
  // The picture to put on the clipboard (no palette goes with it); null: leave the clipboard alone.
  QImage picture;
  std::string statusText;
};

// What the Copy command does for this entry with this picture on display: BMP and PCX entries
// (upper-cased extension) copy the displayed picture; other entries, and a picture entry with
// nothing on display, leave the clipboard alone.
TCopyDecision CopyDecisionFor(const TWarDirEntry& record, const QImage& displayed);

}  // namespace tarvex
