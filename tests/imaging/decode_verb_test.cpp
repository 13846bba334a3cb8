/*
 * Runs the decode verb in process and checks its exit status, its messages and the PNG it writes.
 * The helpers build small BMP files in memory, and each test writes its input to a temporary
 * folder or passes it as standard input. The PNG is judged in two ways: ReadPngChunks looks at the
 * raw header for the storage format, and Qt's reader supplies pixels to compare with the raster
 * that LoadBMP makes of the same file.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "imaging/bmp_reader.h"
#include "imaging/raster_rows.h"
#include "picture_bytes.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BmHeader;
using testing::TBytes;
using testing::TTempDir;

struct TPngFacts {
  unsigned bitDepth = 0;
  unsigned colourType = 0;
  int paletteEntries = -1;  // -1: no PLTE chunk
};

TPngFacts ReadPngChunks(const TBytes& png) {
  TPngFacts facts;
  // PNG integers are big-endian. The first byte is widened to unsigned before the shift by 24,
  // which could otherwise reach the sign bit of an int.
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
  };
  // The chunks begin after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data
  // and a 4-byte checksum, hence the step of 12 + length. IHDR data start at at + 8 with two
  // 4-byte sizes, which puts the bit depth at at + 16.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = be32(at);
    const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
    if (type == "IHDR") {
      facts.bitDepth = png[at + 16];
      facts.colourType = png[at + 17];
    }
    if (type == "PLTE") facts.paletteEntries = int(length / 3);
    at += 12 + length;
  }
  return facts;
}

// Returns the exit status. What the verb prints to standard output is dropped, and errText is
// replaced on each call, so it holds the messages of the latest run only.
int Tarvex(const std::vector<std::string>& args, std::string* errText = nullptr) {
  std::ostringstream out, err;
  const int status = cli::RunTarvex(args, out, err);
  if (errText) *errText = err.str();
  return status;
}

TBytes PalettedBmp(unsigned bits, std::int32_t width, std::int32_t height) {
  TLittleEndianWriter w;
  const unsigned entries = 1u << bits;
  w.Add(
      BmHeader({.width = width, .height = height, .bitCount = bits, .paletteBytes = 4 * entries}));
  // Palette entries are stored blue, green, red, reserved. Red is 255 - i, so no two entries share
  // a colour and a wrong index shows up as a wrong pixel.
  for (unsigned i = 0; i < entries; ++i) w.Add({i * 7 & 0xFF, i * 3 & 0xFF, 255 - i, 0});
  // BMP rows are padded to whole 32-bit words: 13 pixels of 1 bit take 4 bytes, 5 pixels of 8 bits
  // take 8. The padding gets pattern bytes too, not zeros.
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::size_t i = 0; i < stride; ++i) w.U8(unsigned(r * 37 + i * 11) & 0xFF);
  }
  return w.bytes;
}

TBytes RgbBmp(unsigned bits, std::int32_t width, std::int32_t height) {
  TLittleEndianWriter w;
  w.Add(BmHeader({.width = width, .height = height, .bitCount = bits}));
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::size_t i = 0; i < stride; ++i) w.U8(unsigned(r * 53 + i * 29) & 0xFF);
  }
  return w.bytes;
}

TEST(DecodeVerb, WritesThePngTheRasterDescribes) {
  // The last three fields are what the PNG must say. Paletted pictures keep their bit depth as
  // colour type 3 (indexed) with a full palette; 16, 24 and 32 bits all become 8-bit colour type 2
  // (RGB) without one.
  struct TCase {
    const char* name;
    TBytes file;
    unsigned bitDepth, colourType;
    int paletteEntries;
  };
  const TCase cases[] = {
      {"1 bit", PalettedBmp(1, 13, 3), 1, 3, 2},   {"4 bits", PalettedBmp(4, 7, 4), 4, 3, 16},
      {"8 bits", PalettedBmp(8, 5, 2), 8, 3, 256}, {"16 bits", RgbBmp(16, 5, 3), 8, 2, -1},
      {"24 bits", RgbBmp(24, 6, 2), 8, 2, -1},     {"32 bits", RgbBmp(32, 3, 3), 8, 2, -1},
  };
  TTempDir dir;
  // The cases share one output path, so from the second on p.png already exists when the verb
  // runs.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.file("p.bmp"), out = dir.file("p.png");
    testing::WriteFileBytes(in, c.file);
    ASSERT_EQ(Tarvex({"decode", in, "-o", out, "--force"}), 0);
    const TBytes png = testing::ReadFileBytes(out);
    const TPngFacts facts = ReadPngChunks(png);
    EXPECT_EQ(facts.bitDepth, c.bitDepth);
    EXPECT_EQ(facts.colourType, c.colourType);
    EXPECT_EQ(facts.paletteEntries, c.paletteEntries);

    std::unique_ptr<TUniDIB> raster;
    ASSERT_EQ(LoadBMP(in, raster), prDecoded);
    const QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.width(), raster->Width());
    ASSERT_EQ(image.height(), raster->Height());
    std::vector<std::uint8_t> rgb(std::size_t(raster->Width()) * 3),
        indices(std::size_t(raster->Width()));
    for (int line = 0; line < image.height(); ++line) {
      const int y = raster->Height() - 1 - line;  // the PNG's first row is the top line
      RowRgb(*raster, y, rgb.data());
      if (raster->HasPalette()) RowIndices(*raster, y, indices.data());
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, line);
        EXPECT_EQ(qRed(pixel), rgb[3 * x]);
        EXPECT_EQ(qGreen(pixel), rgb[3 * x + 1]);
        EXPECT_EQ(qBlue(pixel), rgb[3 * x + 2]);
        if (raster->HasPalette()) {
          // Equal colours would not prove equal indices in general, so the index is compared as
          // well. QImage defines pixelIndex only for paletted images, hence the condition.
          ASSERT_EQ(image.pixelIndex(x, line), indices[x]);
        }
      }
    }
  }
}

TEST(DecodeVerb, SixteenBitChannelsWidenByTheRule) {
  TTempDir dir;
  TLittleEndianWriter w;
  w.Add(BmHeader({.width = 3, .height = 1, .bitCount = 16}));
  // Each 5-bit channel v becomes v << 3 | v >> 2: 31 gives 255, 1 gives 8, 16 gives 0x84, 2 gives
  // 0x10 and 30 gives 0xF7. The third pixel has its top bit set to show that it is ignored. The
  // closing zero pads the 6-byte row to 8.
  w.U16(0x7FFF).U16(0x0421).U16(0x8000 | 0x10 << 10 | 0x02 << 5 | 0x1E).U16(0);
  testing::WriteFileBytes(dir.file("p.bmp"), w.bytes);
  ASSERT_EQ(Tarvex({"decode", dir.file("p.bmp"), "-o", dir.file("p.png")}), 0);
  const QImage image(QString::fromStdString(dir.file("p.png")));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(1, 0), qRgb(8, 8, 8));
  EXPECT_EQ(image.pixel(2, 0), qRgb(0x84, 0x10, 0xF7));
}

TEST(DecodeVerb, ChoosesTheReaderAndReportsItsResult) {
  TTempDir dir;
  // One PCX picture under three names: the extension picks the reader whatever its case, --pcx
  // picks it where the extension says nothing, and under .bmp the BMP reader refuses the bytes.
  // The refusal's result number becomes the exit status.
  const TBytes pcx = TLittleEndianWriter().Add(testing::PcxHeader({.xMax = 1})).Add({1, 2}).bytes;
  testing::WriteFileBytes(dir.file("P.PCX"), pcx);
  testing::WriteFileBytes(dir.file("p.dat"), pcx);
  testing::WriteFileBytes(dir.file("p.bmp"), pcx);
  std::string err;
  EXPECT_EQ(Tarvex({"decode", dir.file("P.PCX"), "-o", dir.file("a.png")}), 0);
  EXPECT_EQ(Tarvex({"decode", dir.file("p.dat"), "--pcx", "-o", dir.file("b.png")}), 0);
  EXPECT_EQ(Tarvex({"decode", dir.file("p.bmp"), "-o", dir.file("c.png")}, &err), 5);
  EXPECT_NE(err.find("result 5"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.png")));
  // Not the usage error's 2.
  EXPECT_EQ(Tarvex({"decode", dir.file("missing.bmp"), "-o", dir.file("d.png")}, &err), 6);
  EXPECT_NE(err.find("result 6"), std::string::npos);
  EXPECT_EQ(Tarvex({"decode", dir.file("p.dat"), "-o", dir.file("e.png")}, &err), 2);
  EXPECT_NE(err.find("--bmp or --pcx"), std::string::npos);
  EXPECT_EQ(Tarvex({"decode", dir.file("P.PCX")}), 2);
  // The same file spelled differently. It must be recognised as the input before anything is
  // written, which the next check confirms by its unchanged bytes.
  EXPECT_EQ(Tarvex({"decode", dir.file("P.PCX"), "-o", dir.path() + "/./P.PCX"}), 2);
  EXPECT_EQ(testing::ReadFileBytes(dir.file("P.PCX")), pcx);
  EXPECT_EQ(Tarvex({"decode", dir.file("P.PCX"), "-o", dir.file("no/such/folder.png")}), 4);
}

// "decode -" reads the picture from standard input and makes of it what it makes of the file.
TEST(DecodeVerb, ReadsThePictureFromStandardInput) {
  TTempDir dir;
  const TBytes bmp = PalettedBmp(8, 5, 3);
  testing::WriteFileBytes(dir.file("p.bmp"), bmp);
  const auto run = [](const std::vector<std::string>& args, const TBytes& input, std::string& out,
                      std::string& err) {
    std::istringstream in(std::string(input.begin(), input.end()));
    std::ostringstream outText, errText;
    const int status = cli::RunTarvex(args, in, outText, errText);
    out = outText.str();
    err = errText.str();
    return status;
  };
  std::string fromFile, fromInput, err;
  ASSERT_EQ(run({"decode", dir.file("p.bmp"), "-o", "-"}, {}, fromFile, err), 0) << err;
  ASSERT_EQ(run({"decode", "-", "--bmp", "-o", "-"}, bmp, fromInput, err), 0) << err;
  EXPECT_EQ(fromInput, fromFile);
  // The PNG occupies standard output here, so the summary goes to the error stream, with "standard
  // input" where a file name would stand.
  EXPECT_EQ(err, "standard input: 5 x 3, 8 bits per pixel, 256 colours\n");
  ASSERT_EQ(run({"decode", "-", "--bmp", "-o", dir.file("in.png")}, bmp, fromInput, err), 0);
  EXPECT_EQ(testing::ReadFileBytes(dir.file("in.png")), TBytes(fromFile.begin(), fromFile.end()));
  // The reader's result, as for a file.
  EXPECT_EQ(run({"decode", "-", "--pcx", "-o", "-"}, bmp, fromInput, err), 5) << err;
  // A failed decode must leave standard output empty, so that a pipe receives no partial picture.
  EXPECT_EQ(fromInput, "");
  // Standard input that cannot be read is the reader's "cannot be opened", not a usage error.
  const auto broken = [](const std::vector<std::string>& args, std::string& err) {
    // The stream has bytes to give, but with badbit set every extraction fails. This separates a
    // read error from input that is merely empty or short.
    std::istringstream in("BM");
    in.setstate(std::ios::badbit);
    std::ostringstream outText, errText;
    const int status = cli::RunTarvex(args, in, outText, errText);
    err = errText.str();
    return status;
  };
  EXPECT_EQ(broken({"decode", "-", "--bmp", "-o", dir.file("bad.png")}, err), 6);
  EXPECT_NE(err.find("tarvex decode: standard input cannot be read"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("bad.png")));
}

}  // namespace
}  // namespace tarvex
