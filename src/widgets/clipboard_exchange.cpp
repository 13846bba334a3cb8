/*
 * Moves pictures and text between the program and the desktop's clipboard, with nothing kept in
 * between.
 */
#include "widgets/clipboard_exchange.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarvex {

std::optional<QImage> ClipboardBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) return std::nullopt;
  QImage picture = QGuiApplication::clipboard()->image();
  // The clipboard may announce an image that cannot be turned into a QImage; that counts as none.
  if (picture.isNull()) return std::nullopt;
  return picture;
}

void PutPictureOnClipboard(const QImage& picture) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(picture);
}

QString ClipboardText() {
  return QGuiApplication::clipboard()->text();
}

}  // namespace tarvex
