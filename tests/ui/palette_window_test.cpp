/*
 * Drives the main window to check that the palette window, its menu items and the tooltips follow
 * the entry clicked in the list, and that the export takes its format from the file name's
 * extension. The fixture opens one archive with an indexed picture, a true-colour picture and a
 * text. An export test queues the answer of the save dialog, triggers the menu action, then reads
 * the written file and the status bar.
 */
#include "ui/palette_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <string>

#include "testsupport/archive_files.h"
#include "ui/picture_view.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

// A picture of 8 bits per pixel with a palette of 20 colours, of which it uses 0, 3 and 19.
QImage TwentyColours() {
  QImage image(3, 2, QImage::Format_Indexed8);
  QList<QRgb> table;
  // The colour tells its index: entry 19 is (190, 65, 19). With 20 entries green goes no lower
  // than 65, so no component leaves the range 0 to 255.
  for (int i = 0; i < 20; ++i) table.append(qRgb(i * 10, 255 - i * 10, i));
  image.setColorTable(table);
  image.fill(0);
  image.setPixel(1, 0, 3);
  image.setPixel(2, 1, 19);
  return image;
}

QImage TrueColour() {
  QImage image(2, 2, QImage::Format_RGB888);
  image.fill(QColor(1, 2, 3));
  return image;
}

class PaletteWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    archive = OpenArchive({{"TWENTY.BMP", FileOf(TwentyColours())},
                           {"TRUE.BMP", FileOf(TrueColour())},
                           {"NOTE.STR", BytesOf("text")}});
  }
  void Trigger(QAction* action) {
    window->Command([action] { action->trigger(); });
  }
  // The path is queued before the action runs, because the export asks for its file while it is
  // being triggered. It is returned even when the export refuses to write.
  std::string ExportTo(const std::string& name) {
    const std::string path = temp.file(name);
    services->saveFiles.push_back(QString::fromStdString(path));
    Trigger(window->M_ExportPalette);
    return path;
  }

  std::string archive;
};

TEST_F(PaletteWindowTest, ThePaletteFollowsThePictureOnDisplay) {
  ClickRow(RowOf("TWENTY.BMP"));
  EXPECT_EQ(window->img->toolTip(), "8 bits per pixel, a palette of 20 colours, not compressed");
  EXPECT_TRUE(window->M_ExportPalette->isEnabled());
  Trigger(window->M_Palette);
  ASSERT_NE(window->PaletteWindow, nullptr);
  EXPECT_TRUE(window->PaletteWindow->isVisible());
  EXPECT_TRUE(window->M_Palette->isChecked());
  EXPECT_EQ(window->PaletteWindow->Caption(),
            "TWENTY.BMP: 8 bits per pixel, a palette of 20 colours, not compressed");

  const TPaletteGrid& grid = *window->PaletteWindow->Grid();
  ASSERT_EQ(grid.Palette().colours.size(), 20u);
  EXPECT_EQ(grid.Palette().colours[19], (TRgb{190, 65, 19}));
  // The flags become a list of indices: 0 comes from the fill, 3 and 19 from the two pixels set
  // one by one.
  std::vector<int> used;
  for (std::size_t i = 0; i < grid.Palette().used.size(); ++i) {
    if (grid.Palette().used[i]) used.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(used, (std::vector<int>{0, 3, 19}));
  EXPECT_EQ(grid.SwatchText(3), "Index 3: 30, 225, 3");
  EXPECT_EQ(grid.SwatchText(4), "Index 4: 40, 215, 4 (unused)");
  EXPECT_EQ(grid.IndexAt(grid.CellRect(17).center()), 17);
  EXPECT_EQ(grid.IndexAt(grid.CellRect(20).center()), -1) << "past the palette";

  // A picture without a palette: the window and the export say why.
  ClickRow(RowOf("TRUE.BMP"));
  EXPECT_EQ(window->PaletteWindow->Caption(), "The picture has no palette: 24 bits per pixel");
  EXPECT_TRUE(window->PaletteWindow->Grid()->Palette().colours.empty());
  EXPECT_FALSE(window->M_ExportPalette->isEnabled());
  EXPECT_EQ(window->M_ExportPalette->toolTip(), "The picture has no palette: 24 bits per pixel");
  EXPECT_EQ(window->img->toolTip(), "24 bits per pixel, no palette, not compressed");

  ClickRow(RowOf("NOTE.STR"));
  EXPECT_EQ(window->PaletteWindow->Caption(), "No picture on display");
  EXPECT_FALSE(window->M_ExportPalette->isEnabled());

  // The palette window has stayed open since the first click, so it has to fill again after
  // showing no picture.
  ClickRow(RowOf("TWENTY.BMP"));
  EXPECT_EQ(window->PaletteWindow->Grid()->Palette().colours.size(), 20u);
  window->PaletteWindow->close();
  EXPECT_FALSE(window->M_Palette->isChecked());
}

TEST_F(PaletteWindowTest, ExportWritesTheFormatOfTheExtension) {
  ClickRow(RowOf("TWENTY.BMP"));
  const auto jasc = ReadFileBytes(ExportTo("game.pal"));
  const std::string text(jasc.begin(), jasc.end());
  // The three header lines take 10 + 6 + 4 = 20 characters. The next 12 are colour 0 with its line
  // end and the red part, 10, of colour 1.
  EXPECT_EQ(text.substr(0, 20), "JASC-PAL\r\n0100\r\n20\r\n");
  EXPECT_EQ(text.substr(20, 12), "0 255 0\r\n10 ");
  EXPECT_EQ(Status(),
            "TWENTY.BMP Palette Exported to " + QString::fromStdString(temp.file("game.pal")));
  EXPECT_EQ(services->saved.back().fileName, "TWENTY.pal");

  const auto gimp = ReadFileBytes(ExportTo("game.gpl"));
  EXPECT_EQ(std::string(gimp.begin(), gimp.begin() + 55),
            "GIMP Palette\nName: TWENTY.BMP\nColumns: 16\n#\n  0 255   0");

  // 768 bytes are 256 colours of three bytes. Colour 19 starts at 19 * 3 = 57, and the three zeros
  // after it show that places past the palette are filled with black. The extension counts in
  // upper case too.
  const auto act = ReadFileBytes(ExportTo("game.ACT"));
  ASSERT_EQ(act.size(), 768u);
  EXPECT_EQ((std::vector<std::uint8_t>(act.begin() + 57, act.begin() + 63)),
            (std::vector<std::uint8_t>{190, 65, 19, 0, 0, 0}));

  ExportTo("game.txt");
  EXPECT_EQ(Status(), "Palette Not Exported: the file name ends in neither .pal, .gpl nor .act");
  EXPECT_FALSE(std::filesystem::exists(temp.file("game.txt")));
  // A refused file name is told in the status bar, not in an error box.
  EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join("\n").toStdString();
}

}  // namespace
}  // namespace tarvex::testing
