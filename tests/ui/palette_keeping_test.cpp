// Import Picture and a picture dropped on an entry, onto an entry whose palette is to be kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "colour/bmp_palette.h"
#include "colour/bmp_writer.h"
#include "paste/clipboard_paste.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/palette_choice.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// 32 colours in no sorted order, with reserved bytes that are not zero.
std::vector<std::uint8_t> GamePalette() {
  std::vector<std::uint8_t> bytes;
  for (unsigned i = 0; i < 32; ++i) {
    bytes.insert(bytes.end(), {std::uint8_t(i * 8), std::uint8_t(255 - i * 8),
                               std::uint8_t((i * 97) % 256), std::uint8_t(i + 1)});
  }
  return bytes;
}

QRgb ColourOf(const std::vector<std::uint8_t>& palette, std::size_t i) {
  return qRgb(palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]);
}

// A picture of many colours that the palette does not hold.
QImage Photo(int width, int height) {
  QImage photo(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      photo.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
  }
  return photo;
}

class PaletteKeepingTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    palette = GamePalette();
    entry = EncodeBmp8(40, 30, std::vector<std::uint8_t>(40 * 30, 7), palette);
    archive = OpenArchive({{"TITLE.BMP", entry}, {"TRUE.BMP", FileOf(Photo(4, 4), "BMP")}});
  }

  // Answers the palette question with the button of this text, the dither box ticked or not;
  // records that it was asked.
  void AnswerPaletteQuestion(const QString& button, bool dither) {
    services->whileModal = [this, button, dither](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      ASSERT_NE(box, nullptr);
      paletteAsked = box->text();
      box->checkBox()->setChecked(dither);
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == button) b->click();
      }
    };
  }

  void Import(const std::string& file, int row = 0) {
    ClickRow(row);
    services->openFiles.push_back(QString::fromStdString(file));
    window->Command([this] { window->M_ImportPicture->trigger(); });
  }

  std::string PictureFile(const QImage& picture, const char* name, const char* format = "PNG") {
    const std::string path = temp.file(name);
    WriteFileBytes(path, FileOf(picture, format));
    return path;
  }

  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> entry;
  std::string archive;
  QString paletteAsked;
};

TEST_F(PaletteKeepingTest, APictureOfOtherColoursAsksWhetherToKeepThePalette) {
  const std::string photo = PictureFile(Photo(40, 30), "photo.png");
  struct Case {
    QString button;
    bool dither;
    bool keeps;
  };
  const Case cases[] = {{TPaletteChoice::KeepText(), false, true},
                        {TPaletteChoice::KeepText(), true, true},
                        {TPaletteChoice::NewText(), true, false}};
  std::vector<std::vector<std::uint8_t>> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button.toStdString() + (c.dither ? " dithered" : ""));
    AnswerPaletteQuestion(c.button, c.dither);
    paletteAsked.clear();
    services->questions.clear();
    Import(photo);
    EXPECT_EQ(paletteAsked, "photo.png has colours that are not in the palette of TITLE.BMP.");
    // Then the update's own question, and for the longer BMP of a new palette the append's.
    EXPECT_EQ(services->questions.size(), c.keeps ? 1 : 2);
    const std::vector<std::uint8_t> written = EntryBytesOf(archive, 0);
    const auto writtenPalette = BmpPaletteOf(written);
    ASSERT_TRUE(writtenPalette);
    EXPECT_EQ(writtenPalette->bytes == palette, c.keeps);
    EXPECT_EQ(written.size(), c.keeps ? Bmp8FileSize(40, 30, 32) : Bmp8FileSize(40, 30));
    if (c.keeps) kept.push_back(written);
  }
  EXPECT_NE(kept[0], kept[1]) << "dithered and not";
  EXPECT_EQ(window->WrittenEntries(), std::set<std::int32_t>{0});

  // Cancel writes nothing and asks nothing more.
  EntryBytesOf(archive, 0).swap(entry);
  services->whileModal = [](QDialog& dialog) { qobject_cast<QMessageBox*>(&dialog)->reject(); };
  services->questions.clear();
  Import(photo);
  EXPECT_TRUE(services->questions.isEmpty());
  EXPECT_EQ(EntryBytesOf(archive, 0), entry);
  EXPECT_EQ(Status(), "TITLE.BMP Not Imported");
}

TEST_F(PaletteKeepingTest, APictureOfThePalettesColoursKeepsItWithoutAsking) {
  // Four of the palette's colours, in an order of their own, as an indexed PNG.
  QImage picture(8, 2, QImage::Format_Indexed8);
  picture.setColorTable(
      {ColourOf(palette, 20), ColourOf(palette, 3), ColourOf(palette, 31), ColourOf(palette, 0)});
  for (int x = 0; x < 8; ++x) {
    picture.setPixel(x, 0, x % 4);
    picture.setPixel(x, 1, 3 - x % 4);
  }
  const std::size_t expected[] = {20, 3, 31, 0};
  // The true-colour picture first, while the entry is still of its own size.
  for (const bool trueColour : {true, false}) {
    SCOPED_TRACE(trueColour);
    services->modals.clear();
    const QImage saved = trueColour ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    // Qt writes a picture of 32-bit pixels as a 24-bit BMP.
    Import(trueColour ? PictureFile(saved, "true.bmp", "BMP") : PictureFile(saved, "indexed.png"));
    EXPECT_TRUE(services->modals.isEmpty()) << "no palette question";
    const std::vector<std::uint8_t> written = EntryBytesOf(archive, 0);
    ASSERT_EQ(BmpPaletteOf(written)->bytes, palette);
    const QImage entryPicture = QImage::fromData(written.data(), int(written.size()), "BMP");
    // An indexed picture keeps its own size; another is stretched over the entry's picture.
    ASSERT_EQ(entryPicture.size(), trueColour ? QSize(40, 30) : QSize(8, 2));
    const int scale = trueColour ? 5 : 1;
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(entryPicture.pixelIndex(x * scale, 0), int(expected[x % 4])) << x;
    }
  }
}

TEST_F(PaletteKeepingTest, ADroppedPictureAsksAboutThePaletteThenTheDrop) {
  const std::string photo = PictureFile(Photo(10, 10), "photo.png");
  AnswerPaletteQuestion(TPaletteChoice::KeepText(), false);
  QWidget* rows = window->LV->viewport();
  const QPoint at = window->LV->visualItemRect(window->LV->item(0)).center();
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(photo))});
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &enter);
  QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &drop);
  EXPECT_FALSE(paletteAsked.isEmpty());
  ASSERT_EQ(services->questions.size(), 1);
  EXPECT_TRUE(services->questions[0].endsWith("Replace TITLE.BMP with photo.png?"));
  EXPECT_EQ(BmpPaletteOf(EntryBytesOf(archive, 0))->bytes, palette);
}

TEST_F(PaletteKeepingTest, AnEntryWithoutAPaletteTakesANewOneWithoutAsking) {
  Import(PictureFile(Photo(10, 10), "photo.png"), 1);
  EXPECT_TRUE(services->modals.isEmpty());
  EXPECT_EQ(EntryBytesOf(archive, 1).size(), Bmp8FileSize(4, 4));
}

}  // namespace
}  // namespace tarvex::testing
