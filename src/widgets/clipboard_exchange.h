#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace tarvex {

// The desktop's clipboard as the Copy and Paste commands use it.

// A copy of the bitmap on the clipboard, or nothing when it holds none.
std::optional<QImage> ClipboardBitmap();

// Empties the clipboard and puts the picture on it as a bitmap.
void PutPictureOnClipboard(const QImage& picture);

// The clipboard's plain text; empty when it holds none.
QString ClipboardText();

}  // namespace tarvex
