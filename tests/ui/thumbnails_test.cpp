/*
 * Drives the thumbnail grid beside the entry list and counts how often pictures are decoded. The
 * grid takes its rows from the list, with the same filter and order, but keeps thumbnails by entry
 * number, so a new order costs no new decoding. A thumbnail is asked for when its cell is painted
 * and arrives later through the event loop; the tests therefore repaint and pump events until all
 * are answered, and only then look at DecodeCount.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QTest>

#include "testsupport/archive_files.h"
#include "ui/entry_list.h"
#include "ui/picture_view.h"
#include "ui/thumbnail_view.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// Two numbers are in play: the row in the grid, which changes with filter and order, and the
// entry's number in the archive. RowOfEntry leads from the second to the first.
class ThumbnailsTest : public TWindowTest {
 protected:
  TThumbnailModel& Model() { return window->Thumbs->Model(); }
  std::string GridNames() {
    QStringList names;
    for (const TThumbnailEntry& entry : Model().Entries()) names << entry.name;
    return names.join(u' ').toStdString();
  }
  void ShowThumbnails() {
    // The size is fixed so that the few pictures of a test fit in the grid: a cell out of sight is
    // not painted and would never be asked for.
    window->resize(800, 600);
    window->show();
    window->Command([this] { window->M_Thumbnails->trigger(); });
  }
  // A damaged picture counts as answered once it is marked failed. Nothing may be waiting either,
  // so a decode still under way holds the answer back.
  bool AllAnswered() {
    for (const TThumbnailEntry& entry : Model().Entries()) {
      if (!Model().HasThumbnail(entry.index) && !Model().Failed(entry.index)) return false;
    }
    return Model().Waiting() == 0;
  }
  // Paints the grid (which asks for what it draws) until every thumbnail is answered; the tests'
  // grids are all in sight.
  void PaintUntilAnswered() {
    // If an answer never comes, the loop gives up after 20 seconds and the check at the end fails.
    QDeadlineTimer deadline(20000);
    while (!AllAnswered() && !deadline.hasExpired()) {
      // repaint draws at once, so the requests are out before the events are handled.
      window->Thumbs->viewport()->repaint();
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    window->Thumbs->viewport()->repaint();
    ASSERT_TRUE(AllAnswered());
  }
  void Click(int gridRow) {
    const QRect rect = window->Thumbs->visualRect(Model().index(gridRow));
    QTest::mouseClick(window->Thumbs->viewport(), Qt::LeftButton, {}, rect.center());
  }
};

TEST_F(ThumbnailsTest, TheGridHoldsTheListsPicturesDecodedOnce) {
  OpenDemoArchive();
  ShowThumbnails();
  ASSERT_TRUE(window->M_Thumbnails->isChecked());
  ASSERT_TRUE(window->ThumbsDock->isVisible());
  // Only pictures are listed, in archive order; the demo archive's sounds and texts are left out.
  EXPECT_EQ(GridNames(), "TITLE.BMP MAP_OVERVIEW.BMP GLOW.BMP PORTRAIT.PCX BANNER.PCX");
  PaintUntilAnswered();
  for (const TThumbnailEntry& entry : Model().Entries()) {
    EXPECT_TRUE(Model().HasThumbnail(entry.index)) << entry.name.toStdString();
    const auto shown =
        Model().data(Model().index(Model().RowOfEntry(entry.index)), Qt::DecorationRole);
    const QPixmap pixmap = shown.value<QPixmap>();
    // Thumbnails are held within the side length in both directions, whatever the size of the
    // picture.
    EXPECT_LE(pixmap.width(), TThumbnailView::ThumbnailSide);
    EXPECT_LE(pixmap.height(), TThumbnailView::ThumbnailSide);
    EXPECT_FALSE(pixmap.isNull());
  }
  EXPECT_EQ(Model().DecodeCount(), 5u);
  EXPECT_FALSE(WorkFileExists()) << "the window's working file is not the grid's";

  // The filter and the sort order apply; what was decoded is not decoded again.
  window->SetFilterText("*.PCX");
  EXPECT_EQ(GridNames(), "PORTRAIT.PCX BANNER.PCX");
  window->SetFilterText("");
  // Sorting moves the pictures to other rows; the count stays at 5 as long as thumbnails follow
  // the entry and not the row.
  window->SetSortOrder(TSortOrder::Name);
  EXPECT_EQ(GridNames(), "BANNER.PCX GLOW.BMP MAP_OVERVIEW.BMP PORTRAIT.PCX TITLE.BMP");
  PaintUntilAnswered();
  EXPECT_EQ(Model().DecodeCount(), 5u);

  // Hidden and shown again, the grid keeps its thumbnails.
  window->Command([this] { window->M_Thumbnails->trigger(); });
  EXPECT_FALSE(window->ThumbsDock->isVisible());
  EXPECT_FALSE(window->M_Thumbnails->isChecked());
  window->Command([this] { window->M_Thumbnails->trigger(); });
  PaintUntilAnswered();
  EXPECT_EQ(Model().DecodeCount(), 5u);
}

TEST_F(ThumbnailsTest, AClickSelectsTheEntryAndShowsIt) {
  OpenDemoArchive();
  ShowThumbnails();
  PaintUntilAnswered();
  // RowOf gives the entry's place in the full list, where texts and sounds count too, so it has to
  // be turned into a grid row before the click.
  Click(Model().RowOfEntry(RowOf("PORTRAIT.PCX")));
  EXPECT_EQ(window->CurrentEntry(), std::optional<std::int32_t>(RowOf("PORTRAIT.PCX")));
  EXPECT_EQ(window->SelectedEntries(), (std::vector<std::int32_t>{RowOf("PORTRAIT.PCX")}));
  EXPECT_EQ(Status(), "PORTRAIT.PCX Image (160,120)");
  EXPECT_TRUE(window->img->HasPicture());
}

TEST_F(ThumbnailsTest, DamagedAndWrittenPictures) {
  // One colour throughout, so the middle pixel identifies the picture even after scaling.
  const QImage red = [] {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    return picture;
  }();
  const std::string archive = OpenArchive({{"BAD.BMP", BytesOf("BM garbage")},
                                           {"GOOD.BMP", FileOf(red)},
                                           {"NOTE.TXT", BytesOf("text")}});
  ShowThumbnails();
  PaintUntilAnswered();
  EXPECT_EQ(GridNames(), "BAD.BMP GOOD.BMP");
  EXPECT_TRUE(Model().Failed(0));
  EXPECT_TRUE(Model().HasThumbnail(1));
  EXPECT_EQ(Model().DecodeCount(), 2u) << "a damaged picture is not tried again";

  // A picture written into an entry gets its thumbnail anew.
  QImage blue(40, 30, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const std::string file = temp.file("blue.bmp");
  WriteFileBytes(file, FileOf(blue));
  services->answer = true;
  bool written = false;
  window->Command(
      [&] { written = window->ImportPictureFile(1, QString::fromStdString(file), {}); });
  ASSERT_TRUE(written);
  // The old thumbnail is dropped by the write itself, before any repaint, so the grid cannot go on
  // showing the old picture.
  EXPECT_FALSE(Model().HasThumbnail(1));
  PaintUntilAnswered();
  ASSERT_TRUE(Model().HasThumbnail(1));
  // Two decodes from the start and one for the blue picture; BAD.BMP keeps its failure and is not
  // tried again.
  EXPECT_EQ(Model().DecodeCount(), 3u);
  // Grid row 1 and entry 1 are both GOOD.BMP here, because the one entry that is no picture comes
  // last.
  const QImage shown =
      Model().data(Model().index(1), Qt::DecorationRole).value<QPixmap>().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));

  // Undo makes anew only the thumbnails of what it put back.
  window->Command([this] { window->M_Undo->trigger(); });
  PaintUntilAnswered();
  // Undo put back one entry, so one decode is added to the three.
  EXPECT_EQ(Model().DecodeCount(), 4u);
  const QImage undone =
      Model().data(Model().index(1), Qt::DecorationRole).value<QPixmap>().toImage();
  EXPECT_EQ(undone.pixelColor(undone.width() / 2, undone.height() / 2), QColor(Qt::red));
}

}  // namespace
}  // namespace tarvex::testing
