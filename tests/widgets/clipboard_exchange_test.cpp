/*
 * Checks that text and pictures pass through the clipboard, and that putting a picture there takes
 * the earlier text away.
 */
#include "widgets/clipboard_exchange.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace tarvex {
namespace {

TEST(ClipboardExchangeTest, PicturesAndTextThroughTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
  EXPECT_FALSE(ClipboardBitmap().has_value());
  EXPECT_EQ(ClipboardText(), "one\ntwo");

  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(1, 2, 3));
  PutPictureOnClipboard(picture);
  const auto back = ClipboardBitmap();
  ASSERT_TRUE(back.has_value());
  // Converted first, as QImage treats most differing pixel formats as unequal.
  EXPECT_EQ(back->convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_EQ(ClipboardText(), "");
}

}  // namespace
}  // namespace tarvex
