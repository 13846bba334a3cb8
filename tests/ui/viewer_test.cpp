/*
 * Selects entries of small archives and checks what the viewer makes of them: picture, text, sound
 * or unknown type, with the matching status. Clicking a row leads to the entry's view, and edits
 * go back through the Update button, after which the test reads the bytes from the archive file
 * itself. Other tests cover extract and import dialogs, entry names that are not ASCII, read
 * errors, and the placing and scrolling of pictures. The tests that look at focus, layout or
 * scroll bars first wait for the window or process pending events. A last test checks the dialog
 * filter texts without a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

class ViewerTest : public TWindowTest {
 protected:
  void Choose(const std::string& name) { ClickRow(RowOf(name)); }
  // Both are needed: a widget may hold a picture and still have no area, and one with an area may
  // hold no picture.
  bool PictureShown() const {
    return window->img->HasPicture() && window->img->size() != QSize(0, 0);
  }
  // Reads the file on disk again and finds the entry by the record stored there, so a change that
  // was made just in the window's memory would not pass.
  std::vector<std::uint8_t> EntryBytes(const std::string& archive, int index) {
    const auto file = ReadFileBytes(archive);
    const TWarDirEntry record = RecordInFile(archive, index);
    return {file.begin() + record.Offset, file.begin() + record.Offset + record.Size};
  }
};

TEST_F(ViewerTest, EachKindOfEntryHasItsView) {
  OpenDemoArchive();
  struct Row {
    const char* name;
    const char* status;
    bool picture;
    bool text;
  };
  const Row rows[] = {
      {"TITLE.BMP", "TITLE.BMP Image (320,200)", true, false},
      {"UNITS.STR", "UNITS.STR Text Entry", false, true},
      {"GLOW.BMP", "GLOW.BMP Image (96,96)", true, false},
      {"PORTRAIT.PCX", "PORTRAIT.PCX Image (160,120)", true, false},
      {"MAP_OVERVIEW.BMP", "MAP_OVERVIEW.BMP Image (640,480)", true, false},
      {"BANNER.PCX", "BANNER.PCX Image (200,64)", true, false},
      {"CLICK.WAV", "CLICK.WAV Sound", false, false},
      {"MAP01.DAT", "MAP01.DAT Unknown File Type", false, false},
      {"HINTS.TIP", "HINTS.TIP Text Entry", false, true},
      {"EMPTY.DAT", "EMPTY.DAT Unknown File Type", false, false},
  };
  // One window goes through the whole list, so each row also checks that the view of the row
  // before was cleared: GLOW.BMP must hide the text of UNITS.STR.
  for (const Row& row : rows) {
    Choose(row.name);
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(PictureShown(), row.picture) << row.name;
    EXPECT_EQ(window->P_M->isVisible(), row.text) << row.name;
    EXPECT_FALSE(WorkFileExists()) << row.name;
  }
  // The last entry is no picture, so the image widget has to end up without any area.
  EXPECT_EQ(window->img->size(), QSize(0, 0));
}

TEST_F(ViewerTest, PicturesThatDoNotDecodeLeaveTheImageAreaEmpty) {
  OpenArchive({{"GOOD.BMP", {}},
               {"BAD.BMP", BytesOf("BM not a bitmap")},
               {"BAD.PCX", BytesOf("\x0A garbage")},
               {"LOWER.bmp", BytesOf("BM")}});
  // The type is chosen by the extension as written: "BAD.BMP" is tried as a bitmap and fails,
  // while "LOWER.bmp" is not tried at all and counts as an unknown type.
  const std::pair<const char*, const char*> rows[] = {{"BAD.BMP", "BAD.BMP Unknown Bitmap"},
                                                      {"BAD.PCX", "BAD.PCX Unknown PCX"},
                                                      {"LOWER.bmp", "LOWER.bmp Unknown File Type"}};
  for (const auto& [name, status] : rows) {
    Choose(name);
    EXPECT_EQ(Status(), status);
    EXPECT_FALSE(PictureShown()) << name;
    EXPECT_EQ(window->ShownRaster, nullptr) << name;
    EXPECT_FALSE(WorkFileExists()) << name;
  }
}

// Rasters of 8 and 24 bits are drawn from their own rows, bottom line first, mirrored back by the
// paint; others are converted first. Each must paint as the file shows it and copy the same way.
TEST_F(ViewerTest, EveryDepthPaintsTheRightWayUp) {
  // The odd width makes the rows need padding: 37 pixels of 24 bits take 111 bytes and are filled
  // up to 112, as BMP rows end on a multiple of four. A wrong row length would slant the picture.
  QImage colours(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < colours.height(); ++y) {
    for (int x = 0; x < colours.width(); ++x) {
      // Red changes with the column, green and blue with the line, so a picture mirrored either
      // way differs. The pixel at x 9, y 17 gets red 32, green 32, blue 200.
      colours.setPixel(x, y, qRgb((x % 8) * 32, (y % 8) * 32, (y / 8) * 100));
    }
  }
  const std::pair<const char*, QImage> rows[] = {
      {"DEEP.BMP", colours},
      {"INDEXED.BMP", colours.convertToFormat(QImage::Format_Indexed8)},
      {"MONO.BMP", colours.convertToFormat(QImage::Format_Mono)}};
  std::vector<TNewEntry> entries;
  // Saved by Qt as BMP, so the viewer's own reader is compared with an independent writer.
  for (const auto& [name, picture] : rows) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    entries.push_back({name, {bytes.begin(), bytes.end()}});
  }
  OpenArchive(entries);
  for (const auto& [name, picture] : rows) {
    Choose(name);
    ASSERT_TRUE(PictureShown()) << name;
    // Taken from the picture already reduced to its depth, so colours lost in that step do not
    // count as a fault of the viewer.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(window->img->grab().toImage().convertToFormat(QImage::Format_RGB32), expected)
        << name;
    EXPECT_EQ(window->img->Picture().convertToFormat(QImage::Format_RGB32), expected) << name;
    // A paint of part of the view (a scroll, an uncovered corner) draws the lines of that part.
    const QRect part(5, 3, 20, 11);
    // As large as the part alone: render() puts the top left corner of the region at the origin of
    // the target, so the result compares directly with the same cut of the expected picture.
    QImage painted(part.size(), QImage::Format_RGB32);
    // Magenta does not occur in the coloured picture, whose red ends at 224, so pixels that the
    // paint leaves out are seen.
    painted.fill(Qt::magenta);
    window->img->render(&painted, QPoint(), QRegion(part));
    EXPECT_EQ(painted, expected.copy(part)) << name;
  }
}

TEST_F(ViewerTest, ATextEntryAfterAPictureHidesAndClearsThePicture) {
  OpenDemoArchive();
  Choose("TITLE.BMP");
  ASSERT_TRUE(PictureShown());
  // Asserted first, so that the empty view after the text entry is a change and not the starting
  // state.
  ASSERT_NE(window->ShownRaster, nullptr);
  Choose("UNITS.STR");
  EXPECT_FALSE(PictureShown());
  EXPECT_TRUE(window->P_M->isVisible());
  EXPECT_EQ(window->M->Lines().front(), "[Units]");
  // Filling the editor with an entry's text must not count as typing, or Update would be offered
  // for unchanged text.
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled());
  Choose("LEVEL01.MIS");
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled()) << "another text, unchanged";
  Choose("TITLE.BMP");
  EXPECT_TRUE(PictureShown());
  EXPECT_FALSE(window->P_M->isVisible());
}

TEST_F(ViewerTest, TypingEnablesUpdateAndUpdateWritesTheTextBack) {
  const std::string archive = OpenArchive({{"NOTE.STR", BytesOf("abc\r\ndef")}});
  Choose("NOTE.STR");
  ASSERT_FALSE(window->B_UpdateTxt->isEnabled());
  window->M->setFocus();
  window->M->moveCursor(QTextCursor::Start);
  QTest::keyClick(window->M, Qt::Key_Delete);
  EXPECT_TRUE(window->B_UpdateTxt->isEnabled());
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  // The text shrank from 8 bytes to 7, and the record's size follows, so the old last byte no
  // longer belongs to the entry.
  EXPECT_EQ(EntryBytes(archive, 0), BytesOf("bc\r\ndef"));
  EXPECT_TRUE(services->questions.isEmpty()) << "shorter text: in place, no question";
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled());
  EXPECT_EQ(Status(), "NOTE.STR Text Entry");
  EXPECT_FALSE(WorkFileExists());

  // Longer text: the archive asks before it appends.
  QTest::keyClicks(window->M, "XY");
  // Two more characters make 9 bytes, more than the entry ever had, so the question comes up; the
  // bytes below show it was answered with yes.
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  EXPECT_EQ(services->questions, QStringList{"Tarvanix Data EX v0.97: Do you want to continue?"});
  EXPECT_EQ(EntryBytes(archive, 0), BytesOf("XYbc\r\ndef"));
}

TEST_F(ViewerTest, EveryByteOfATextComesBackAfterAnEdit) {
  std::vector<std::uint8_t> bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  // After the 256 single values come CR LF, a lone LF, a lone CR and CR LF again, then a zero
  // byte, 0xA0 and 0x85. Editors like to unify line breaks, and Qt's plain text turns a no-break
  // space (0xA0) into a normal space, so these are the bytes most easily lost.
  const std::vector<std::uint8_t> tail = {'\r', '\n', '\n', '\r', '\r', '\n', 0, 0xA0, 0x85};
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  const std::string archive = OpenArchive({{"ALL.STR", bytes}});
  Choose("ALL.STR");
  window->M->moveCursor(QTextCursor::End);
  QTest::keyClick(window->M, 'Z');
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  bytes.push_back('Z');
  const auto written = EntryBytes(archive, 0);
  EXPECT_EQ(written.size(), bytes.size());
  // The form with four iterators stops at the shorter range, so a result of the wrong length is
  // reported and not read past its end.
  const auto difference = std::mismatch(written.begin(), written.end(), bytes.begin(), bytes.end());
  EXPECT_TRUE(difference.first == written.end())
      << "first difference at byte " << (difference.first - written.begin());
}

TEST_F(ViewerTest, TabAndShiftTabMoveTheFocusInsteadOfTypingATab) {
  OpenArchive({{"NOTE.STR", BytesOf("a\tb")}});
  Choose("NOTE.STR");
  window->activateWindow();
  // focusWidget() returns null while no window of the application is active, so the checks below
  // need the activation to have happened.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->M->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), window->M);
  QTest::keyClick(window->M, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), window->M);
  EXPECT_EQ(window->M->toPlainText(), "a\tb") << "a tab of the text stays, none is added";
  EXPECT_FALSE(window->B_UpdateTxt->isEnabled());
  // Sent to whichever widget Tab reached, so the test does not depend on which one follows the
  // editor.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->M);
  EXPECT_EQ(window->M->toPlainText(), "a\tb");
}

TEST_F(ViewerTest, ATextWithCharactersOutsideTheCodePageIsNotWritten) {
  const std::string archive = OpenArchive({{"NOTE.STR", BytesOf("abc")}});
  Choose("NOTE.STR");
  // The euro sign cannot be stored in the entry's encoding. The write is refused as a whole: the
  // stored bytes stay, and the edit stays in the editor with Update still enabled.
  window->M->insertPlainText(QString::fromUtf8("\u20AC"));
  QTest::mouseClick(window->B_UpdateTxt, Qt::LeftButton);
  EXPECT_EQ(EntryBytes(archive, 0), BytesOf("abc"));
  EXPECT_TRUE(Status().startsWith("NOTE.STR Not Updated")) << Status().toStdString();
  EXPECT_TRUE(window->B_UpdateTxt->isEnabled()) << "the edit is kept";
}

TEST_F(ViewerTest, AfterOpeningAnotherArchiveTheOldTextIsNotWrittenIntoIt) {
  OpenArchive({{"NOTE.STR", BytesOf("old archive")}}, "WAR1.DIR");
  Choose("NOTE.STR");
  const std::string second = OpenArchive({{"OTHER.STR", BytesOf("second")}}, "WAR2.DIR");
  EXPECT_TRUE(window->P_M->isVisible()) << "an open leaves the viewer as it was";
  EXPECT_TRUE(window->M->isReadOnly());
  // UpdateText is called directly, so the result does not hang on whether the button could be
  // clicked.
  window->Command([this] { window->UpdateText(window->B_UpdateTxt); });
  // Both archives have a text entry at index 0; an Update that remembered just the index would
  // overwrite "second" with "old archive".
  EXPECT_EQ(EntryBytes(second, 0), BytesOf("second"));
}

TEST_F(ViewerTest, AStreamReadErrorEndsTheViewWithTheErrorBox) {
  const std::string path = temp.file("CUT.DIR");
  std::vector<std::uint8_t> file = RawRecord("CUT.STR", 80, 96);
  const auto end = RawRecord("", 1000, 1000);
  file.insert(file.end(), end.begin(), end.end());
  // The record speaks of 80 and 96, which add up to 176, but the file stops at 120 bytes.
  file.resize(120, 'x');  // the entry runs past the end of the file
  WriteFileBytes(path, file);
  services->openFiles.push_back(QString::fromStdString(path));
  window->Command([this] { window->OpenWarDIR(); });
  // The directory itself can be read and lists the entry; the error comes up when its content is
  // needed.
  ASSERT_EQ(window->LV->count(), 1);
  // A marker: a failed read must leave the status as it was and not announce the entry.
  window->SetStatus("before");
  ClickRow(0);
  EXPECT_EQ(services->errors, QStringList{"Tarvanix DATA EX by Ostrel: Stream read error."});
  EXPECT_EQ(Status(), "before");
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(ViewerTest, ExtractAndImportGoThroughTheWindowsDialogs) {
  const std::string archive =
      OpenArchive({{"LOGO.BMP", BytesOf("BM-old")}, {"NOTE.STR", BytesOf("hi")}});
  ClickRow(0);
  // Control adds the second row to the selection, so the extract gets two entries.
  ClickRow(1, Qt::ControlModifier);
  services->saveFiles.push_back(QString::fromStdString(temp.file("out.bmp")));
  window->M_ExtractSelectedFiles->trigger();
  // Two entries, one dialog: it proposes the first entry's name, and NOTE.STR is saved beside the
  // chosen file under its own name.
  ASSERT_EQ(services->saved.size(), 1u);
  EXPECT_EQ(services->saved[0].filter, "All Files|*.*");
  EXPECT_EQ(services->saved[0].fileName, "LOGO.BMP");
  EXPECT_EQ(ReadFileBytes(temp.file("out.bmp")), BytesOf("BM-old"));
  EXPECT_EQ(ReadFileBytes(temp.file("NOTE.STR")), BytesOf("hi"));
  EXPECT_EQ(Status(), "NOTE.STR Saved to NOTE.STR");

  // A plain click drops the selection of two, so the import has one target.
  ClickRow(0);
  WriteFileBytes(temp.file("new.bmp"), BytesOf("BM"));
  services->openFiles.push_back(QString::fromStdString(temp.file("new.bmp")));
  window->ImporttoSelectedEntry1->trigger();
  // The filter is built from the extension of the entry to be replaced.
  EXPECT_EQ(services->opened.back().filter, "Same Type Files|*.BMP");
  // The folder comes with its closing separator, so adding the file name gives the archive's full
  // path.
  EXPECT_EQ(services->opened.back().initialFolder.toStdString() + "WAR1.DIR", archive);
  EXPECT_EQ(EntryBytes(archive, 0), BytesOf("BM"));
  EXPECT_EQ(Status(), "LOGO.BMP Unknown Bitmap") << "the entry is shown again";

  // A cancelled import changes nothing and does not show the entry again.
  window->SetStatus("kept");
  // No file is queued this time, which the dialog reports as cancelled.
  window->ImporttoSelectedEntry1->trigger();
  EXPECT_EQ(Status(), "kept");
}

// An entry name reads the same in the status bar as in the list (one character per byte), also
// when its bytes happen to be valid UTF-8; a path after it reads as the file system's.
TEST_F(ViewerTest, EntryNamesReadTheSameInTheStatusAsInTheList) {
  // The first name holds two bytes that are valid UTF-8 for one letter but must show as two
  // characters; the second is not valid UTF-8. The escapes end before T and X, as these are not
  // hexadecimal digits.
  const char* names[] = {"\xC3\xA9T.DAT", "\xE9X.DAT", "PLAIN.DAT"};
  std::vector<TNewEntry> entries;
  for (const char* name : names) entries.push_back({name, BytesOf("x")});
  OpenArchive(entries);
  const std::filesystem::path folder = std::filesystem::path(temp.path()) / "dossier-\xC3\xBC";
  std::filesystem::create_directory(folder);
  for (int row = 0; row < 3; ++row) {
    const QString shown = window->LV->item(row)->text();
    EXPECT_EQ(shown, QString::fromLatin1(names[row])) << row;
    ClickRow(row);
    window->M_Copy->trigger();
    EXPECT_EQ(Status(), shown + " Not Copied to Clipboard") << row;
    const std::string target = (folder / "out.dat").string();
    services->saveFiles.push_back(QString::fromUtf8(target.c_str()));
    window->M_ExtractSelectedFiles->trigger();
    // The name is expected byte by byte and the path as UTF-8, so decoding the whole line in one
    // way would fail in one half or the other.
    EXPECT_EQ(Status(), shown + " Saved to " + QString::fromUtf8(target.c_str())) << row;
  }
}

TEST_F(ViewerTest, ThePictureIsCentredWhenItFitsAndAtTheCornerOtherwise) {
  window->resize(500, 400);
  QApplication::processEvents();
  // The size of the view without scroll bars, which is what a picture may fill before it needs
  // them.
  const QSize box = window->ScrollImg->maximumViewportSize();
  struct Row {
    QSize picture;
    QPoint place;
  };
  // Half of the spare room goes to the left and top: 11 and 20 spare pixels give 5 and 10, and a
  // single one gives 0. As soon as one side is too large, both coordinates are 0, even where the
  // other side would fit.
  const Row rows[] = {
      {box, {0, 0}},
      {box - QSize(1, 0), {0, 0}},
      {QSize(box.width() - 11, box.height() - 20), {5, 10}},
      {QSize(box.width() + 1, box.height() - 20), {0, 0}},
      {QSize(10, box.height() + 5), {0, 0}},
  };
  for (const Row& row : rows) {
    // The widget is resized without a picture, as the place depends on its size alone.
    window->img->resize(row.picture);
    window->UpdateForm();
    EXPECT_EQ(window->img->pos(), row.place) << row.picture.width() << "x" << row.picture.height();
  }
}

TEST_F(ViewerTest, ALargePictureScrollsFromItsTopLeftCorner) {
  OpenDemoArchive();
  window->resize(400, 300);
  QApplication::processEvents();
  Choose("MAP_OVERVIEW.BMP");
  EXPECT_EQ(Status(), "MAP_OVERVIEW.BMP Image (640,480)");
  EXPECT_EQ(window->img->pos(), QPoint(0, 0));
  EXPECT_EQ(window->img->size(), QSize(640, 480));
  // Pending events are handled first, because the scroll area may show or hide its bars only after
  // a layout pass.
  auto scrollBars = [this] {
    QApplication::processEvents();
    return std::pair(window->ScrollImg->horizontalScrollBar()->isVisible(),
                     window->ScrollImg->verticalScrollBar()->isVisible());
  };
  EXPECT_EQ(scrollBars(), std::pair(true, true));

  // The empty image area that follows has nothing to scroll.
  for (const char* next : {"MAP01.DAT", "CLICK.WAV"}) {
    Choose("MAP_OVERVIEW.BMP");
    // Checked again in each round, so that the bars really disappear with the next entry.
    ASSERT_EQ(scrollBars(), std::pair(true, true));
    Choose(next);
    EXPECT_EQ(scrollBars(), std::pair(false, false)) << next;
  }
}

}  // namespace
}  // namespace tarvex::testing

namespace tarvex::testing {
namespace {

// The given pattern comes first and its other case second, for systems where file names differ by
// case. Patterns without letters, such as "*.*", are not doubled.
TEST(FileDialogFilterTest, PatternsAreOfferedInBothCases) {
  const std::pair<const char*, const char*> rows[] = {
      {"Tarvanix DIR Data File|*.dir", "Tarvanix DIR Data File (*.dir *.DIR)"},
      {"Same Type Files|*.BMP", "Same Type Files (*.BMP *.bmp)"},
      {"Same Type Files|*", "Same Type Files (*)"},
      {"All Files|*.*", "All Files (*.*)"}};
  for (const auto& [filter, shown] : rows) EXPECT_EQ(QtFilterOf(filter), shown) << filter;
}

}  // namespace
}  // namespace tarvex::testing
