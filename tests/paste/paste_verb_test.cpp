#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "cli/cli.h"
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
  EXPECT_EQ(out.str(), "DONE! Tarvanix Data File Updated! - 1590 bytes written.\n");
  QImage picture = EntryPicture();
  ASSERT_EQ(picture.size(), QSize(32, 16));
  EXPECT_EQ(picture.pixel(7, 7), qRgb(200, 100, 0));
  EXPECT_EQ(picture.pixel(8, 7), qRgb(10, 20, 30));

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
    EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.status), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_EQ(ReadFileBytes(archive), before);
}

}  // namespace
}  // namespace tarvex
