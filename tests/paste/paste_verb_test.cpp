/*
 * Runs the paste command inside the test process through cli::RunTarvex and checks its exit code,
 * output streams and effect on the archive. Run puts the verb before the arguments and empties the
 * streams, so each check sees a single call. Results are read from the archive file through its
 * records, not taken from what the command reports. A second fixture swaps in another archive and
 * picture for the --keep-palette tests.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <sstream>

#include "cli/cli.h"
#include "colour/bmp_palette.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ReadFileBytes;

class PasteVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage shown(32, 16, QImage::Format_RGB32);
    shown.fill(qRgb(10, 20, 30));
    archive = dir.file("WAR.DIR");
    // B.BMP has a picture's name but no picture in it, which the refusal of entry 1 depends on.
    testing::WriteArchive(archive, {{"A.BMP", EncodeBmp8(ReduceToOptimizedPalette(shown))},
                                    {"B.BMP", testing::BytesOf("not a picture")}});
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(qRgb(200, 100, 0));
    picture = dir.file("edit.png");
    ASSERT_TRUE(png.save(QString::fromStdString(picture), "PNG"));
    before = ReadFileBytes(archive);
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "paste");
    out.str("");
    err.str("");
    return cli::RunTarvex(args, out, err);
  }

  QImage EntryPicture() {
    const auto bytes = ReadFileBytes(archive);
    // Looked up anew on each call, because a paste may change the entry's offset or size.
    const auto record = testing::RecordInFile(archive, 0);
    QImage image;
    image.loadFromData(bytes.data() + record.Offset, record.Size, "BMP");
    return image.convertToFormat(QImage::Format_RGB32);
  }

  testing::TTempDir dir;
  std::string archive;
  std::string picture;
  std::vector<std::uint8_t> before;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(PasteVerbTest, PastesAPictureFilePlainOrStretched) {
  ASSERT_EQ(Run({archive, "0", picture, "--plain", "--yes"}), 0) << err.str();
  // 1078 bytes of headers and palette plus 32 * 16 pixels make 1590.
  EXPECT_EQ(out.str(), "DONE! Tarvanix Data File Updated! - 1590 bytes written.\n");
  QImage picture = EntryPicture();
  ASSERT_EQ(picture.size(), QSize(32, 16));
  // The pasted picture is 8 by 8, so column 7 is its last and column 8 keeps the old colour.
  EXPECT_EQ(picture.pixel(7, 7), qRgb(200, 100, 0));
  EXPECT_EQ(picture.pixel(8, 7), qRgb(10, 20, 30));

  // The local picture hides the member that holds the file's path, hence this->. Without --plain
  // the paste stretches, so even the far corner changes.
  ASSERT_EQ(Run({archive, "0", this->picture, "--yes"}), 0) << err.str();
  picture = EntryPicture();
  EXPECT_EQ(picture.pixel(31, 15), qRgb(200, 100, 0));
}

TEST_F(PasteVerbTest, RefusesWithoutChangingTheArchive) {
  struct TCase {
    std::vector<std::string> args;
    std::string error;
    std::string status;  // the refusal's status text, on standard error
  };
  const TCase cases[] = {
      {{archive, "0", picture}, "No (use --yes to answer Yes)", "Working...\n"},
      {{archive, "1", picture, "--yes"}, "", "B.BMP Not Pasted: no picture on display\n"},
      {{archive, "0", archive, "--yes"}, "cannot read the picture", ""},
      {{archive, "9", picture, "--yes"}, "no entry 9", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[1];
    // An empty string is found in any text, so a row leaves blank what it does not check.
    EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.status), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_EQ(ReadFileBytes(archive), before);
}

// An entry of 16 grey levels in a palette of its own order, whose reserved bytes are not zero.
class KeepPaletteVerbTest : public PasteVerbTest {
 protected:
  // Replaces the base SetUp without calling it, so archive, picture and before are all set here.
  void SetUp() override {
    for (std::uint8_t i = 0; i < 16; ++i) {
      // The levels fall in steps of 17: i = 0 gives 255, 1 gives 238 and 15 gives 0. Reserved
      // bytes of 1 to 16 expose a writer that rebuilds the palette from its colours alone.
      const auto level = static_cast<std::uint8_t>(255 - i * 17);
      palette.insert(palette.end(), {level, level, level, static_cast<std::uint8_t>(i + 1)});
    }
    archive = dir.file("WAR.DIR");
    QImage trueColour(4, 4, QImage::Format_RGB32);
    trueColour.fill(qRgb(1, 2, 3));
    QByteArray bmp24;
    QBuffer buffer(&bmp24);
    // Qt saves an RGB32 image as a 24-bit BMP, which has no palette to keep.
    ASSERT_TRUE(trueColour.save(&buffer, "BMP"));
    testing::WriteArchive(
        archive, {{"GREY.BMP", EncodeBmp8(64, 8, std::vector<std::uint8_t>(64 * 8, 3), palette)},
                  {"TRUE.BMP", {bmp24.begin(), bmp24.end()}}});
    // A left-to-right ramp from black to white, no level of it but the ends in the palette.
    QImage ramp(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x) {
      // Ramp levels are 4 apart and palette levels 17 apart, so there are in-between shades for
      // dithering to spread.
      for (int y = 0; y < 8; ++y) ramp.setPixel(x, y, qRgb(x * 4, x * 4, x * 4));
    }
    picture = dir.file("ramp.png");
    ASSERT_TRUE(ramp.save(QString::fromStdString(picture), "PNG"));
    before = ReadFileBytes(archive);
  }

  std::vector<std::uint8_t> EntryBytes(int index) {
    const auto bytes = ReadFileBytes(archive);
    const auto record = testing::RecordInFile(archive, index);
    return {bytes.begin() + record.Offset, bytes.begin() + record.Offset + record.Size};
  }

  std::vector<std::uint8_t> palette;
};

TEST_F(KeepPaletteVerbTest, KeepsThePaletteBytesAndDithersOnlyWhenAsked) {
  std::vector<std::vector<std::uint8_t>> written;
  for (const bool dither : {false, true}) {
    std::vector<std::string> args = {archive, "0", picture, "--keep-palette", "--yes"};
    if (dither) args.push_back("--dither");
    ASSERT_EQ(Run(args), 0) << err.str();
    const auto bytes = EntryBytes(0);
    const auto kept = BmpPaletteOf(bytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes, palette);
    // The palette stays at 16 entries: 54 bytes of headers, 64 of palette and 512 pixels make 630.
    EXPECT_EQ(bytes.size(), 14 + 40 + palette.size() + 64 * 8);
    written.push_back(bytes);
  }
  // Without dither a row is the same all the way down; with it the rows differ.
  const std::size_t rows = 14 + 40 + palette.size();
  const auto row = [&](const std::vector<std::uint8_t>& bmp, int y) {
    // A width of 64 is a multiple of four, so rows carry no padding and start 64 bytes apart.
    return std::vector<std::uint8_t>(bmp.begin() + rows + y * 64, bmp.begin() + rows + y * 64 + 64);
  };
  EXPECT_EQ(row(written[0], 0), row(written[0], 1));
  EXPECT_NE(row(written[1], 0), row(written[1], 1));
  EXPECT_NE(written[0], written[1]);
}

TEST_F(KeepPaletteVerbTest, RefusesAnEntryWithoutAPaletteAndDitherAlone) {
  EXPECT_EQ(Run({archive, "1", picture, "--keep-palette", "--yes"}), 1);
  EXPECT_NE(err.str().find("TRUE.BMP Not Pasted: the entry's picture has no palette"),
            std::string::npos)
      << err.str();
  // Exit code 2 stands for a wrong command line, while a refused paste gives 1.
  EXPECT_EQ(Run({archive, "0", picture, "--dither", "--yes"}), 2);
  EXPECT_NE(err.str().find("tarvex paste: the option --dither requires --keep-palette\n"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(ReadFileBytes(archive), before);
}

}  // namespace
}  // namespace tarvex
