/*
 * Checks what a paste from the clipboard does to the picture on display and to the archive behind
 * it. SetUp writes and opens an archive of five entries and keeps its bytes for comparison; tests
 * then call PasteClipboard through Paste, with a fake front end that answers questions and records
 * texts. The changed picture comes back even when the answer is No, so tests about the picture
 * alone answer No and leave the file as it was. The last test needs no archive: it asks
 * CopyDecisionFor what may be copied out.
 */
#include "paste/clipboard_paste.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <memory>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "support/file_io.h"
#include "testsupport/archive_files.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ReadFileBytes;

// The values are positions in the archive, so they must keep the order of the list in SetUp.
enum Entry { Pic, Text, Pcx, Lower, Small };

// Four quadrants of four colours: few enough to come through the palette exactly.
QImage Quadrants(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
  // Taking width - width / 2 leaves no gap at odd sizes: a width of 5 splits into 2 and 3.
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 30));
  painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 30, 200));
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                   QColor(250, 250, 90));
  return picture;
}

// Stripes of two colours one column wide, so that any shift or scaling shows.
QImage Stripes(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The colour depends on x + y, so it alternates down the columns too, and a shift by one
      // pixel either way swaps the two colours.
      picture.setPixel(x, y, (x + y) % 2 ? qRgb(17, 99, 180) : qRgb(240, 120, 5));
    }
  }
  return picture;
}

QImage Rgb(const QImage& picture) {
  // One common format makes == compare colours, whatever the order of an indexed image's palette.
  return picture.convertToFormat(QImage::Format_RGB32);
}

class PasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    displayed = Quadrants(640, 480);
    // Stored in the form that the paste writes, so a new 640 by 480 picture has the same length as
    // the old entry and fits in its place.
    const auto bmp = EncodeBmp8(ReduceToOptimizedPalette(displayed));
    archive = dir.file("WAR1.DIR");
    testing::WriteArchive(archive, {{"PIC.BMP", bmp},
                                    {"NOTES.STR", testing::BytesOf("line one\r\n")},
                                    {"IMG.PCX", std::vector<std::uint8_t>(300, 7)},
                                    {"low.bmp", bmp},
                                    {"SMALL.BMP", std::vector<std::uint8_t>(10, 1)}});
    state = std::make_unique<TVarConst>(dir.path());
    OpenWarDIR(*state, front, archive);
    ASSERT_EQ(state->EntryCount, 5);
    before = ReadFileBytes(archive);
    // Drops what opening the archive may have reported, so that tests see only the texts of the
    // paste.
    front.statuses.clear();
  }

  TPasteResult Paste(Entry entry, const QImage& shown, const std::optional<QImage>& bitmap,
                     TPasteMode mode) {
    return PasteClipboard(*state, front, entry, shown, bitmap, mode);
  }

  std::vector<std::uint8_t> EntryBytes(Entry entry) {
    ReadEntry(*state, entry);
    return state->EntryBuffer;
  }

  testing::TTempDir dir;
  testing::TFakeFrontEnd front;
  std::unique_ptr<TVarConst> state;
  std::string archive;
  std::vector<std::uint8_t> before;
  QImage displayed;
};

TEST_F(PasteTest, PlainPasteCoversTheTopLeftCornerOnly) {
  front.answer = false;
  const QImage bitmap = Stripes(100, 50);
  const TPasteResult result = Paste(Pic, displayed, bitmap, TPasteMode::Plain);

  QImage expected = displayed;
  // The temporary painter ends with this statement, so the picture is finished before the
  // comparison. The corner adds two colours to the four quadrants, and six fit the palette without
  // loss.
  QPainter(&expected).drawImage(0, 0, bitmap);
  ASSERT_TRUE(result.pictureChanged);
  EXPECT_EQ(result.displayed.format(), QImage::Format_Indexed8);
  EXPECT_EQ(result.displayed.colorCount(), 256);
  EXPECT_EQ(Rgb(result.displayed), expected);
  // No: nothing written, and the status still says the paste is at work.
  EXPECT_FALSE(result.archiveWritten);
  EXPECT_EQ(front.questions, std::vector<std::string>{PasteQuestionText});
  EXPECT_EQ(front.status(), PasteWorkingText);
  EXPECT_EQ(ReadFileBytes(archive), before);
}

// Each source pixel must become a block 320 columns wide with a hard edge: x 319 is red and x 320
// is blue. Smooth scaling would mix the colours there and fail.
TEST_F(PasteTest, StretchedPasteFillsThePicture) {
  front.answer = false;
  QImage bitmap(2, 1, QImage::Format_RGB32);
  bitmap.setPixel(0, 0, qRgb(255, 0, 0));
  bitmap.setPixel(1, 0, qRgb(0, 0, 255));
  const TPasteResult result = Paste(Pic, displayed, bitmap, TPasteMode::Stretched);
  const QImage shown = Rgb(result.displayed);
  ASSERT_EQ(shown.size(), QSize(640, 480));
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(shown.pixel(x, y), x < 320 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << x << "," << y;
    }
  }
}

TEST_F(PasteTest, BitmapLargerThanThePictureIsCut) {
  front.answer = false;
  const QImage bitmap = Stripes(700, 500);
  const TPasteResult result = Paste(Pic, displayed, bitmap, TPasteMode::Plain);
  // The excess is dropped, not scaled down: 60 columns at the right and 20 rows at the bottom.
  EXPECT_EQ(Rgb(result.displayed), bitmap.copy(0, 0, 640, 480));
}

TEST_F(PasteTest, YesWritesTheShownPictureAsAn8BitBmp) {
  const TPasteResult result = Paste(Pic, displayed, Stripes(100, 50), TPasteMode::Plain);
  ASSERT_TRUE(result.archiveWritten);
  const std::vector<std::uint8_t> bytes = EntryBytes(Pic);
  // 1078 is 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes. With
  // 307200 pixels of one byte that makes the 308278 in the status text.
  ASSERT_EQ(bytes.size(), 1078u + 640 * 480);
  EXPECT_EQ(bytes[28], 8);
  EXPECT_EQ(bytes[46], 0);  // 256 colours used: 0x100
  EXPECT_EQ(bytes[47], 1);
  QImage back;
  ASSERT_TRUE(back.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
  EXPECT_EQ(Rgb(back), Rgb(result.displayed));
  EXPECT_EQ(front.status(), "DONE! Tarvanix Data File Updated! - 308278 bytes written.");
  EXPECT_FALSE(FileExists(state->WorkFile));
  // In place: the other entries and the end of the file are as they were.
  EXPECT_EQ(ReadFileBytes(archive).size(), before.size());
  EXPECT_EQ(EntryBytes(Lower).size(), 1078u + 640 * 480);
}

// The entry has 10 bytes and the new BMP 1078 + 400 = 1478, so it cannot go in place. The record
// must then point to the old end of the archive, where the bytes were added.
TEST_F(PasteTest, LargerPictureThanTheEntryIsAppendedAfterTheSecondQuestion) {
  const QImage small = Quadrants(20, 20);
  const TPasteResult result = Paste(Small, small, Stripes(3, 3), TPasteMode::Stretched);
  ASSERT_TRUE(result.archiveWritten);
  EXPECT_EQ(front.questions,
            (std::vector<std::string>{PasteQuestionText, "Do you want to continue?"}));
  const TWarDirEntry record = testing::RecordInFile(archive, Small);
  EXPECT_EQ(record.Offset, static_cast<std::int32_t>(before.size()));
  EXPECT_EQ(record.Size, static_cast<std::int32_t>(1078 + 20 * 20));
}

// Each refusal must come before a question is asked. The text entry is a case of its own: no
// status, but appendText tells the caller to add the clipboard's text instead.
TEST_F(PasteTest, RefusalsLeaveArchiveAndPictureAlone) {
  struct TCase {
    Entry entry;
    bool shown;
    bool bitmap;
    std::string status;  // empty: none
    bool appendText;
  };
  const TCase cases[] = {
      {Pic, false, true, "PIC.BMP Not Pasted: no picture on display", false},
      {Lower, false, true, "low.bmp Not Pasted: no picture on display", false},
      {Pic, true, false, NoBitmapOnClipboardText, false},
      {Pcx, true, true, CannotPasteResourceText, false},
      {Text, false, true, "", true},
  };
  for (const TCase& c : cases) {
    front.statuses.clear();
    front.questions.clear();
    const QImage shown = c.shown ? displayed : QImage();
    const auto bitmap = c.bitmap ? std::optional<QImage>(Stripes(10, 10)) : std::nullopt;
    const TPasteResult result = Paste(c.entry, shown, bitmap, TPasteMode::Stretched);
    EXPECT_EQ(front.status(), c.status) << c.entry;
    EXPECT_EQ(result.appendText, c.appendText) << c.entry;
    EXPECT_FALSE(result.pictureChanged) << c.entry;
    EXPECT_TRUE(front.questions.empty()) << c.entry;
    // The picture passed in comes back as it was, a null one included.
    EXPECT_EQ(result.displayed, shown) << c.entry;
  }
  EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(PasteTest, ExtensionInLowerCaseIsABitmapEntryWhenItsPictureIsShown) {
  front.answer = false;
  const TPasteResult result = Paste(Lower, displayed, Stripes(4, 4), TPasteMode::Plain);
  EXPECT_TRUE(result.pictureChanged);
  EXPECT_EQ(front.questions.size(), 1u);
}

TEST(CopyDecisionTest, PicturesOnDisplayOnly) {
  QImage shown(4, 4, QImage::Format_Indexed8);
  // The single palette colour shows that the copy resolves indices: pixel value 0 must come out as
  // qRgb(1, 2, 3) in RGB32.
  shown.setColorTable({qRgb(1, 2, 3)});
  shown.fill(0);
  struct TCase {
    const char* name;
    bool shown;
    std::string status;
  };
  const TCase cases[] = {
      {"A.BMP", true, "A.BMP Picture Copied to Clipboard"},
      {"b.pcx", true, "b.pcx Picture Copied to Clipboard"},
      {"C.BMP", false, "C.BMP Not Copied to Clipboard: no picture on display"},
      {"D.WAV", true, "D.WAV Not Copied to Clipboard"},
      {"E.STR", false, "E.STR Not Copied to Clipboard"},
  };
  for (const TCase& c : cases) {
    TWarDirEntry record;
    record.SetName(c.name);
    const TCopyDecision decision = CopyDecisionFor(record, c.shown ? shown : QImage());
    EXPECT_EQ(decision.statusText, c.status);
    // The expected outcome is read from the status text; the refusals say "Not Copied", which does
    // not contain this phrase.
    const bool copies = c.status.find(" Picture Copied") != std::string::npos;
    EXPECT_EQ(decision.picture.isNull(), !copies) << c.name;
    if (copies) {
      EXPECT_EQ(decision.picture.format(), QImage::Format_RGB32);
      EXPECT_EQ(decision.picture.pixel(2, 2), qRgb(1, 2, 3));
    }
  }
}

}  // namespace
}  // namespace tarvex
