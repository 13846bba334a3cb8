/*
 * Drives the main window's paste and copy commands against a small archive and the system
 * clipboard. The fixture writes the archive and opens it through the window's own command, with
 * the dialog's answer queued beforehand. Each test then selects entries, triggers buttons, actions
 * or keys, and checks the status line, the shown picture or text, and the bytes in the archive.
 * Dialog questions are answered and recorded by the services object, so a test sets its answer
 * before it pastes.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "widgets/clipboard_exchange.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// Both colours have full alpha, which is what pixel() reports for an RGB32 picture, so they
// compare equal without masking.
constexpr QRgb Blue = 0xff0000ff;
constexpr QRgb Red = 0xffff0000;

QImage Filled(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  return picture;
}

// Tests refer to entries by position as well as by name: 0 is PIC.BMP, 1 is NOTE.STR and 4 is
// NOTES.DOC, in the order written here.
class ClipboardWindowTest : public TWindowTest {
 protected:
  ClipboardWindowTest() : archive(temp.file("WAR1.DIR")) {
    WriteArchive(archive, {{"PIC.BMP", FileOf(Filled(64, 32, Blue))},
                           {"NOTE.STR", BytesOf("first\r\nsecond")},
                           {"PIC.PCX", BytesOf("not a picture")},
                           {"low.bmp", FileOf(Filled(8, 8, Blue))},
                           {"NOTES.DOC", BytesOf("a text of another name")}});
    // NOTES.DOC is marked as text (TextFlag 1) although its name is not that of a text entry.
    std::vector<std::uint8_t> file = ReadFileBytes(archive);
    // Record 4 starts at 4 * 48 = 192, and its text flag lies 44 bytes in, so byte 236 is set.
    // This has to happen before the window opens the archive.
    file[4 * 48 + 44] = 1;
    WriteFileBytes(archive, file);
    services->openFiles.push_back(QString::fromStdString(archive));
    window->Command([this] { window->OpenWarDIR(); });
  }
  void Choose(const std::string& name) { ClickRow(RowOf(name)); }
  // Converted to one format so that pixels and whole pictures compare alike whatever format the
  // view holds.
  QImage Shown() const { return window->img->Picture().convertToFormat(QImage::Format_RGB32); }

  const std::string archive;
};

// A 10 by 5 red picture is pasted over a 64 by 32 blue one. Pixel (9,4) is the last red one of a
// plain paste, so it is red either way; the far corner (63,31) turns red only when the paste is
// stretched.
TEST_F(ClipboardWindowTest, OnlyTheToolbarsPasteButtonPastesPlainly) {
  const std::vector<std::uint8_t> before = EntryBytesOf(archive, 0);
  struct Row {
    const char* sender;
    bool stretched;
  };
  const Row rows[] = {
      {"SB_PASTE", false}, {"SB_SPASTE", true}, {"Paste1", true}, {"M_Paste", true}};
  // Answering No leaves the archive as it was, so the four senders can be tried in turn on the
  // same file.
  services->answer = false;
  QImage shownWhileAsking;
  // Takes the picture while the question is still open, to prove that the paste is shown before
  // the user decides.
  services->whileAsking = [&] { shownWhileAsking = Shown(); };
  for (const Row& row : rows) {
    Choose("PIC.BMP");
    PutPictureOnClipboard(Filled(10, 5, Red));
    // A sender is either a tool button, which is clicked, or an action, which is triggered.
    if (auto* button = window->findChild<QToolButton*>(row.sender)) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      window->findChild<QAction*>(row.sender)->trigger();
    }
    EXPECT_EQ(services->questions.back(),
              "Tarvanix Data EX v0.97: Do you REALLY want to update this Tarvanix Data File?");
    EXPECT_EQ(Status(), "Working...") << row.sender;
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), QSize(64, 32)) << row.sender;
    EXPECT_EQ(shown.pixel(9, 4), Red) << row.sender;
    EXPECT_EQ(shown.pixel(63, 31), row.stretched ? Red : Blue) << row.sender;
    EXPECT_EQ(shownWhileAsking, shown) << row.sender << ": the question comes with the picture";
    EXPECT_EQ(EntryBytesOf(archive, 0), before) << row.sender << ": No writes nothing";
  }

  services->answer = true;
  Choose("PIC.BMP");
  QTest::mouseClick(window->SB_PASTE, Qt::LeftButton);
  const std::vector<std::uint8_t> written = EntryBytesOf(archive, 0);
  // An 8-bit BMP has 14 + 40 bytes of headers and 256 palette entries of 4 bytes, 1078 in total.
  // The 64 * 32 pixels add 2048, and rows of 64 need no padding, so 3126 bytes are expected.
  ASSERT_EQ(written.size(), 1078u + 64 * 32);
  EXPECT_EQ(written[28], 8) << "an 8-bit BMP";
  // Chosen again so that the checks below see the picture as it was stored. Pixel (10,5) lies just
  // outside the pasted area and must still be blue.
  Choose("PIC.BMP");
  EXPECT_EQ(Status(), "PIC.BMP Image (64,32)");
  EXPECT_EQ(Shown().pixel(9, 4), Red);
  EXPECT_EQ(Shown().pixel(10, 5), Blue);
}

// Each row meets a different reason to refuse. A refusal has to come before the question, so no
// question may be recorded and the file must stay identical.
TEST_F(ClipboardWindowTest, RefusedPastesSayWhyAndChangeNothing) {
  struct Row {
    const char* entry;
    bool bitmapOnClipboard;
    const char* status;
  };
  const Row rows[] = {
      {"PIC.BMP", false, "SORRY! I can paste only bitmaps from Clipboard :("},
      {"PIC.PCX", true, "SORRY! I can paste the resource from Clipboard :("},
      {"low.bmp", true, "low.bmp Not Pasted: no picture on display"},
      {"NOTES.DOC", true, "NOTES.DOC Not Pasted: its text is not in the editor"},
  };
  const std::vector<std::uint8_t> file = ReadFileBytes(archive);
  for (const Row& row : rows) {
    Choose(row.entry);
    if (row.bitmapOnClipboard) {
      PutPictureOnClipboard(Filled(10, 5, Red));
    } else {
      QGuiApplication::clipboard()->setText("words");
    }
    window->Paste1->trigger();
    EXPECT_EQ(Status(), row.status) << row.entry;
  }
  EXPECT_TRUE(services->questions.isEmpty());
  EXPECT_EQ(ReadFileBytes(archive), file);

  // The picture still on display belongs to the archive that was open before.
  Choose("PIC.BMP");
  OpenArchive({{"PIC.BMP", FileOf(Filled(64, 32, Red))}}, "WAR2.DIR");
  // The new entry has the same name and size as the one shown before, so neither can tell them
  // apart. Its row is made current without the click that Choose makes, and the paste must not
  // take the old picture for its own.
  window->LV->setCurrentRow(0);
  window->Paste1->trigger();
  EXPECT_EQ(Status(), "PIC.BMP Not Pasted: no picture on display");
  EXPECT_TRUE(services->questions.isEmpty());
}

TEST_F(ClipboardWindowTest, PastedTextBecomesTheEditorsLastLinesWhateverTheCaret) {
  window->activateWindow();
  // Key presses and focus depend on an active window, so the test stops here if it does not become
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Choose("NOTE.STR");
  EXPECT_EQ(Status(), "NOTE.STR Text Entry");
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled());
  window->M->setFocus();
  // With the caret at the very start, a paste at the caret would put "alpha" before "first"; the
  // expected order shows that the text goes to the end.
  window->M->moveCursor(QTextCursor::Start);
  QGuiApplication::clipboard()->setText("alpha\nbeta");
  QTest::keyClick(window->M, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(window->M->Lines(), QStringList({"first", "second", "alpha", "beta"}));
  EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("first\r\nsecond")) << "written only by Update";
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  // The editor's lines are stored with CR LF between them and none after the last, although the
  // clipboard text used a bare LF.
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("first\r\nsecond\r\nalpha\r\nbeta"));
}

TEST_F(ClipboardWindowTest, CopyPutsTheShownPictureOnTheClipboardAndNothingElse) {
  struct Row {
    const char* entry;
    const char* status;
    bool copied;
  };
  // PIC.BMP comes first, so a picture has already been on display when the two entries that must
  // not copy are chosen.
  const Row rows[] = {
      {"PIC.BMP", "PIC.BMP Picture Copied to Clipboard", true},
      {"NOTE.STR", "NOTE.STR Not Copied to Clipboard", false},
      {"low.bmp", "low.bmp Not Copied to Clipboard: no picture on display", false},
  };
  for (const Row& row : rows) {
    // Known text replaces whatever the previous row left, so a refused copy can be recognised by
    // finding it untouched.
    QGuiApplication::clipboard()->setText("kept");
    Choose(row.entry);
    QTest::mouseClick(window->SB_COPY, Qt::LeftButton);
    EXPECT_EQ(Status(), row.status) << row.entry;
    if (row.copied) {
      const auto bitmap = ClipboardBitmap();
      ASSERT_TRUE(bitmap) << row.entry;
      EXPECT_EQ(bitmap->convertToFormat(QImage::Format_RGB32), Shown());
    } else {
      EXPECT_EQ(ClipboardText(), "kept") << row.entry;
      EXPECT_FALSE(ClipboardBitmap()) << row.entry;
    }
  }
}

}  // namespace
}  // namespace tarvex::testing
