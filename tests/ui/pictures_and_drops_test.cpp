/*
 * Checks how files get into and out of the main window: pictures exported as PNG and imported
 * again, files dropped onto the window or its list, and entries extracted or dragged out. Answers
 * to dialogs are queued in `services` before a command runs, and the questions it asked are read
 * there afterwards. Results are checked in the archive's bytes or in the files written, beside the
 * status bar. Where a question can be refused, No is tried before Yes, because Yes changes the
 * archive that the next check starts from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "colour/bmp_writer.h"
#include "paste/clipboard_paste.h"
#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/palette_choice.h"
#include "ui/picture_view.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// An 8-bit picture whose palette is in no order a quantizer would give: colours out of order and
// one colour at several places, as game palettes have them.
TIndexedPicture ScrambledPicture(int width, int height) {
  TIndexedPicture picture;
  picture.width = width;
  picture.height = height;
  // Each component is cut to 8 bits: entry 7 has green 7 * 37 = 259, stored as 3.
  for (unsigned i = 0; i < 256; ++i) {
    picture.palette[i] = {std::uint8_t(255 - i), std::uint8_t(i * 37), std::uint8_t(i ^ 0x5A)};
  }
  for (unsigned i = 200; i < 210; ++i) picture.palette[i] = {0, 0, 0};
  for (int i = 0; i < width * height; ++i) {
    // The first indices are 200, 253 and 50 (306 - 256). As 53 is odd, no index repeats within the
    // first 256 pixels, so a small picture uses as many colours as it has pixels.
    picture.pixels.push_back(std::uint8_t((i * 53 + 200) % 256));
  }
  return picture;
}

// An 8-bit PCX of 2 x 1 pixels (indices 5 and 9) with entry i of its palette (i, 255 - i, 7).
std::vector<std::uint8_t> SmallPcx() {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = 1;   // xMax
  file[65] = 1;  // planes
  file[66] = 2;  // bytes per line
  // 5 and 9 are the two pixels. Both are below 192, so in PCX run-length coding they stand for
  // themselves and not for a repeat count. The 12 marks the start of the palette.
  for (const std::uint8_t byte : {5, 9, 12}) file.push_back(byte);
  for (unsigned i = 0; i < 256; ++i) {
    file.push_back(std::uint8_t(i));
    file.push_back(std::uint8_t(255 - i));
    file.push_back(7);
  }
  return file;
}

// The caller owns the result and has to keep it until the last event that points to it has been
// handled.
QMimeData* FilesData(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data->setUrls(urls);
  return data;
}

// The questions the window asked: this one alone, under the window's caption.
QStringList Asked(const char* question) {
  return {QString::fromLatin1(ProductTitle.data(), qsizetype(ProductTitle.size())) + ": " +
          QString::fromLatin1(question)};
}

class PicturesAndDropsTest : public TWindowTest {
 protected:
  // Drops the files onto the list at `row`, or below the rows when there is none.
  void DropOnList(const std::vector<std::string>& paths, std::optional<int> row) {
    // Drag events of an item view arrive at its viewport, and the positions are in the viewport's
    // coordinates.
    QWidget* rows = window->LV->viewport();
    const QPoint at = row ? window->LV->visualItemRect(window->LV->item(*row)).center()
                          : QPoint(5, rows->height() - 3);
    std::unique_ptr<QMimeData> data(FilesData(paths));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so callers can check the result at once.
    // The drop is sent only when the list has accepted the drag, as in a real drag.
    QApplication::sendEvent(rows, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &drop);
  }
  // A name may contain a folder, such as "mod/a.dat", but that folder must exist already.
  std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = temp.file(name);
    WriteFileBytes(path, bytes);
    return path;
  }
};

TEST_F(PicturesAndDropsTest, AnExportedPictureEditedAndImportedKeepsItsPaletteByteForByte) {
  const TIndexedPicture original = ScrambledPicture(7, 3);
  const std::string archive = OpenArchive({{"TITLE.BMP", EncodeBmp8(original)},
                                           {"MAP.PCX", SmallPcx()},
                                           {"NOTE.STR", BytesOf("text")}});
  const std::string folder = temp.file("out");
  std::filesystem::create_directory(folder);
  window->LV->selectAll();
  services->folders.push_back(QString::fromStdString(folder));
  window->Command([this] { window->M_ExportPng->trigger(); });
  // All three entries are selected, but the text counts neither as exported nor as failed.
  EXPECT_EQ(Status(), "2 of 2 pictures exported to " + QString::fromStdString(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + "/NOTE.png"));

  QImage png(QString::fromStdString(folder + "/TITLE.png"));
  ASSERT_EQ(png.format(), QImage::Format_Indexed8);
  ASSERT_EQ(png.colorCount(), 256);
  for (int i = 0; i < 256; ++i) {
    const TRgb colour = original.palette[std::size_t(i)];
    ASSERT_EQ(png.color(i), qRgb(colour.red, colour.green, colour.blue)) << i;
  }
  const QImage pcx(QString::fromStdString(folder + "/MAP.png"));
  ASSERT_EQ(pcx.format(), QImage::Format_Indexed8);
  EXPECT_EQ(pcx.pixelIndex(0, 0), 5);
  EXPECT_EQ(pcx.pixelIndex(1, 0), 9);
  // Entry 9 of the small palette is (9, 255 - 9, 7).
  EXPECT_EQ(pcx.color(9), qRgb(9, 246, 7));

  // Edited as an indexed editor does: new indices, the palette untouched.
  TIndexedPicture edited = original;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The same index goes into the PNG and into the expected picture. Pixel (1, 0) gets 11 + 200
      // = 211, and pixel (6, 2) gets 66 + 6 + 200 = 272, cut to 16.
      const auto index = std::uint8_t((x * 11 + y * 3 + 200) % 256);
      png.setPixel(x, y, index);
      edited.pixels[std::size_t(y * 7 + x)] = index;
    }
  }
  const std::string editedFile = temp.file("edited.png");
  ASSERT_TRUE(png.save(QString::fromStdString(editedFile), "PNG"));

  ClickRow(RowOf("TITLE.BMP"));
  // After No the entry must still have its old bytes, which could not be seen once Yes had
  // replaced them.
  for (const bool yes : {false, true}) {
    services->answer = yes;
    services->questions.clear();
    services->openFiles.push_back(QString::fromStdString(editedFile));
    window->Command([this] { window->M_ImportPicture->trigger(); });
    EXPECT_EQ(services->questions, Asked(PasteQuestionText));
    EXPECT_EQ(EntryBytesOf(archive, 0), EncodeBmp8(yes ? edited : original));
    // Both pictures have the same palette, so the index at (1, 0) tells them apart: 211 in the
    // edited one, 53 + 200 = 253 in the original.
    const TRgb shown = (yes ? edited : original).palette[yes ? 211 : 253];
    EXPECT_EQ(window->img->Picture().pixel(1, 0), qRgb(shown.red, shown.green, shown.blue))
        << "after No the entry shows its own picture again";
  }
  EXPECT_EQ(window->WrittenEntries(), std::set<std::int32_t>{0});
}

TEST_F(PicturesAndDropsTest, PicturesOfOneNameAreExportedEachToAFileOfItsOwn) {
  const std::vector<std::string> names = {"TITLE.BMP", "TITLE.PCX", "TITLE.BMP", "TITLE.BMP"};
  std::vector<TNewEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The height is the entry's index plus one, so an exported file shows which entry it came
    // from. The PCX at index 1 is one pixel high as well as the first picture, but no check relies
    // on its height.
    entries.push_back(
        {names[i], i == 1 ? SmallPcx() : EncodeBmp8(ScrambledPicture(4, int(i) + 1))});
  }
  OpenArchive(entries);
  const std::string folder = temp.file("out");
  std::filesystem::create_directory(folder);
  window->LV->selectAll();
  services->folders.push_back(QString::fromStdString(folder));
  window->Command([this] { window->M_ExportPng->trigger(); });
  EXPECT_EQ(Status(), "4 of 4 pictures exported to " + QString::fromStdString(folder));
  // The first entry gets the short name. When that is taken, the full entry name goes before
  // ".png", as for TITLE.PCX and the second TITLE.BMP. When that is taken too, the entry's index
  // is added: the last one, index 3, becomes TITLE.BMP.3.png.
  for (const char* file : {"TITLE.png", "TITLE.PCX.png", "TITLE.BMP.png", "TITLE.BMP.3.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;
  }
  EXPECT_EQ(QImage(QString::fromStdString(folder + "/TITLE.BMP.3.png")).height(), 4);
  EXPECT_EQ(QImage(QString::fromStdString(folder + "/TITLE.BMP.png")).height(), 3);
}

TEST_F(PicturesAndDropsTest, ALongExportShowsItsProgressAndEscapeAbortsIt) {
  std::vector<TNewEntry> entries;
  for (int i = 0; i < 30; ++i) {
    entries.push_back(
        {QStringLiteral("P%1.BMP").arg(i).toStdString(), EncodeBmp8(ScrambledPicture(64, 64))});
  }
  OpenArchive(entries);
  const std::string folder = temp.file("out");
  std::filesystem::create_directory(folder);
  window->LV->selectAll();
  services->folders.push_back(QString::fromStdString(folder));
  QString percent;
  // Set up before the command, because the export runs inside Command and Escape has to come while
  // it is at work. It waits for the second picture, so that there is some progress to show and
  // something left to abort.
  TActWhen escape([&] { return std::filesystem::exists(folder + "/P1.png"); },
                  [&] {
                    // Read before the key press, while the panel still shows the progress.
                    percent = SizePanel();
                    QTest::keyClick(window.get(), Qt::Key_Escape);
                  });
  window->Command([this] { window->M_ExportPng->trigger(); });
  ASSERT_TRUE(escape.Acted());
  EXPECT_TRUE(percent.endsWith(u'%')) << percent.toStdString();
  EXPECT_TRUE(Status().startsWith("Export aborted: ")) << Status().toStdString();
  const auto written = std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator());
  // P0 and P1 were written before Escape; fewer than 30 files show that the rest was given up.
  // What was written before the abort stays in the folder.
  EXPECT_GE(written, 2);
  EXPECT_LT(written, 30);
  EXPECT_FALSE(window->LongCommandRunning());
}

TEST_F(PicturesAndDropsTest, APictureOfManyColoursIsImportedAsAStretchedPaste) {
  const std::string archive = OpenArchive({{"TITLE.BMP", EncodeBmp8(ScrambledPicture(6, 4))}});
  QImage photo(30, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y) {
    // Red and green alone tell all 600 pixels apart, so the picture has more colours than a
    // palette of 256 can hold.
    for (int x = 0; x < 30; ++x) photo.setPixel(x, y, qRgb(x * 8, y * 12, (x * y) % 256));
  }
  // The name ends in .jpg while the bytes are PNG, so the import succeeds only if the content
  // decides the format.
  const std::string file = File("photo.jpg", FileOf(photo, "PNG"));
  ClickRow(0);
  // The entry's palette is not kept: the reduction makes a new one.
  services->whileModal = [](QDialog& dialog) {
    for (QAbstractButton* button : qobject_cast<QMessageBox*>(&dialog)->buttons()) {
      if (button->text() == TPaletteChoice::NewText()) button->click();
    }
  };
  services->openFiles.push_back(QString::fromStdString(file));
  window->Command([this] { window->M_ImportPicture->trigger(); });
  const std::vector<std::uint8_t> written = EntryBytesOf(archive, 0);
  const QImage entry = QImage::fromData(written.data(), int(written.size()), "BMP");
  ASSERT_FALSE(entry.isNull());
  EXPECT_EQ(entry.size(), QSize(6, 4)) << "stretched to the entry's picture";
  // The entry is still an 8-bit BMP of 6 x 4 pixels, so the 30 x 20 photo has taken over the
  // entry's size and depth.
  EXPECT_EQ(written.size(), Bmp8FileSize(6, 4));
}

TEST_F(PicturesAndDropsTest, AFileDroppedOntoTheWindowOrAnEmptyListOpens) {
  const std::string first = temp.file("WAR1.DIR");
  WriteArchive(first, {{"ONE.DAT", BytesOf("1")}});
  DropOnList({first}, std::nullopt);
  EXPECT_EQ(window->LV->count(), 1);
  EXPECT_TRUE(services->opened.empty()) << "a drop asks for no file";

  const std::string second = temp.file("WAR2.DIR");
  // Two entries here against one in the first archive, so the row count shows which of them is
  // open.
  WriteArchive(second, {{"A.DAT", BytesOf("1")}, {"B.DAT", BytesOf("2")}});
  std::unique_ptr<QMimeData> data(FilesData({second}));
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // This drop goes to the window itself and not to the list, and opens the archive although
  // another is open.
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_EQ(window->LV->count(), 2);
  EXPECT_EQ(state.WarFileName, second);

  window->OpenArchiveFile(QString::fromStdString(first));
  EXPECT_EQ(window->LV->count(), 1) << "as the command line opens it";
}

TEST_F(PicturesAndDropsTest, OneFileDroppedOntoAnEntryReplacesItAfterTheQuestion) {
  const std::string archive =
      OpenArchive({{"A.DAT", BytesOf("aaaa")}, {"TITLE.BMP", EncodeBmp8(ScrambledPicture(4, 2))}});
  const std::string file = File("new a.dat", BytesOf("bb"));
  for (const bool yes : {false, true}) {
    services->answer = yes;
    services->questions.clear();
    // The row under the pointer decides which entry is replaced: the file's name, "new a.dat",
    // matches none.
    DropOnList({file}, RowOf("A.DAT"));
    EXPECT_EQ(services->questions, Asked("Replace A.DAT with new a.dat?"));
    EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf(yes ? "bb" : "aaaa"));
  }

  // Of the entry's size, so that the write path asks nothing more.
  TIndexedPicture picture = ScrambledPicture(4, 2);
  // Reversed pixels make the new bytes differ from the entry's, while size and palette stay the
  // same.
  std::reverse(picture.pixels.begin(), picture.pixels.end());
  QImage image(4, 2, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (const TRgb& c : picture.palette) colours << qRgb(c.red, c.green, c.blue);
  image.setColorTable(colours);
  // Pixels are stored row by row: number 5 goes to column 5 % 4 = 1 of row 5 / 4 = 1.
  for (int i = 0; i < 8; ++i) image.setPixel(i % 4, i / 4, picture.pixels[std::size_t(i)]);
  const std::string png = File("title_new.png", FileOf(image, "PNG"));
  services->questions.clear();
  // The answer is still Yes from the last pass of the loop.
  DropOnList({png}, RowOf("TITLE.BMP"));
  EXPECT_EQ(services->questions, Asked("Replace TITLE.BMP with title_new.png?"));
  EXPECT_EQ(EntryBytesOf(archive, 1), EncodeBmp8(picture)) << "through Import Picture";
  EXPECT_EQ(window->CurrentEntry(), 1) << "the picture is shown first";
}

TEST_F(PicturesAndDropsTest, SeveralFilesReplaceTheEntriesOfTheirNamesAfterOneQuestion) {
  const std::string archive = OpenArchive(
      {{"A.DAT", BytesOf("aaaa")}, {"B.DAT", BytesOf("bbbb")}, {"C.DAT", BytesOf("cccc")}});
  std::filesystem::create_directory(temp.file("mod"));
  // Names are matched without regard to case, so a.dat belongs to A.DAT. No entry is called
  // other.dat, and that file is left out of the question and of the count.
  const std::vector<std::string> files{File("mod/a.dat", BytesOf("1")),
                                       File("mod/C.DAT", BytesOf("33")),
                                       File("mod/other.dat", BytesOf("x"))};
  services->answer = false;
  DropOnList(files, std::nullopt);
  ASSERT_EQ(services->questions.size(), 1);
  EXPECT_EQ(services->questions,
            Asked("Replace 2 entries with the dropped files of their names?\nA.DAT\nC.DAT"));
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("aaaa"));
  services->answer = true;
  DropOnList(files, std::nullopt);
  // The list was not cleared, so two questions mean one for each drop, however many files it
  // brought.
  EXPECT_EQ(services->questions.size(), 2);
  EXPECT_EQ(EntryBytesOf(archive, 0), BytesOf("1"));
  EXPECT_EQ(EntryBytesOf(archive, 1), BytesOf("bbbb"));
  EXPECT_EQ(EntryBytesOf(archive, 2), BytesOf("33"));
  EXPECT_EQ(Status(), "2 of 2 entries replaced");
  services->questions.clear();
  // Two files, but one matching entry: the question is then worded as for a single file.
  DropOnList({files[0], files[2]}, std::nullopt);
  EXPECT_EQ(services->questions, Asked("Replace A.DAT with a.dat?")) << "one entry is named";
}

TEST_F(PicturesAndDropsTest, DraggingEntriesOutWritesThemUnderTheirSafeNames) {
  OpenArchive({{"A.DAT", BytesOf("aaaa")}, {"SUB/B.DAT", BytesOf("bb")}, {"C.DAT", {}}});
  ClickRow(0);
  // Ctrl adds the row to the selection, where a plain click would replace it.
  ClickRow(1, Qt::ControlModifier);
  QModelIndexList rows;
  for (QListWidgetItem* item : window->LV->selectedItems()) {
    rows << window->LV->indexFromItem(item);
  }
  // Asking the model for the data is what writes the files. The caller owns the object returned.
  std::unique_ptr<QMimeData> data(window->LV->model()->mimeData(rows));
  ASSERT_NE(data, nullptr);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 2);
  EXPECT_EQ(urls[0].fileName(), "A.DAT");
  // The slash in the entry's name becomes an underscore, so the file needs no subfolder.
  EXPECT_EQ(urls[1].fileName(), "SUB_B.DAT");
  EXPECT_EQ(ReadFileBytes(urls[0].toLocalFile().toStdString()), BytesOf("aaaa"));
  EXPECT_EQ(ReadFileBytes(urls[1].toLocalFile().toStdString()), BytesOf("bb"));
}

// Entries of one name never overwrite each other's file, through Extract or dragged out: a later
// one's file has its index after the name, and the status says so.
TEST_F(PicturesAndDropsTest, EntriesOfOneNameGoOutEachToAFileOfItsOwn) {
  OpenArchive({{"A.DAT", BytesOf("0")},
               {"B.DAT", BytesOf("1")},
               {"A.DAT", BytesOf("2")},
               {"a.dat", BytesOf("3")}});
  // Gives "name=content" for each file. The content is the index of the entry it came from, and
  // sorting is needed because a folder is listed in no fixed order.
  const auto filesIn = [](const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      const auto bytes = ReadFileBytes(item.path().string());
      files.push_back(item.path().filename().string() + "=" +
                      std::string(bytes.begin(), bytes.end()));
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  struct TCase {
    const char* chosen;  // the file the save dialog gives the first entry
    std::vector<std::string> files;
  };
  // In the first case entry 0 takes A.DAT, so entry 2 becomes A.DAT.2. In the second it is saved
  // as first.dat, which leaves A.DAT free for entry 2. Entry 3, a.dat, clashes both times, as
  // names that differ only in case count as the same.
  const TCase cases[] = {
      {"A.DAT", {"A.DAT.2=2", "A.DAT=0", "B.DAT=1", "a.dat.3=3"}},
      {"first.dat", {"A.DAT=2", "B.DAT=1", "a.dat.3=3", "first.dat=0"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string folder = temp.file(std::string("out-") + c.chosen);
    std::filesystem::create_directory(folder);
    window->LV->selectAll();
    services->saveFiles.push_back(QString::fromStdString(folder + "/" + c.chosen));
    window->Command([this] { window->M_ExtractSelectedFiles->trigger(); });
    EXPECT_EQ(filesIn(folder), c.files);
    EXPECT_EQ(Status(), "a.dat Saved to a.dat.3 (another entry has its name)");
  }

  // Replaces the message of Extract, so the status checked at the end has to come from dragging.
  window->SetStatus("before");
  window->LV->selectAll();
  QModelIndexList rows;
  for (QListWidgetItem* item : window->LV->selectedItems()) {
    rows << window->LV->indexFromItem(item);
  }
  std::unique_ptr<QMimeData> data(window->LV->model()->mimeData(rows));
  ASSERT_NE(data, nullptr);
  std::vector<std::string> dragged;
  for (const QUrl& url : data->urls()) {
    const auto bytes = ReadFileBytes(url.toLocalFile().toStdString());
    dragged.push_back(url.fileName().toStdString() + "=" + std::string(bytes.begin(), bytes.end()));
  }
  std::sort(dragged.begin(), dragged.end());
  EXPECT_EQ(dragged, (std::vector<std::string>{"A.DAT.2=2", "A.DAT=0", "B.DAT=1", "a.dat.3=3"}));
  EXPECT_EQ(Status(), "a.dat Dragged out as a.dat.3 (another entry has its name)");
}

}  // namespace
}  // namespace tarvex::testing
