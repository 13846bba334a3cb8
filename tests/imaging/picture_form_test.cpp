/*
 * Checks what PictureFormOf reads out of the header bytes of a BMP or PCX picture: bits per pixel,
 * palette size and compression. Each table row pairs such bytes with the expected form, and one
 * parameterised test compares the fields. A separate test hands over bytes that must give no form
 * at all.
 */
#include "imaging/picture_form.h"

#include <gtest/gtest.h>

#include "picture_bytes.h"

namespace tarvex {
namespace {

using testing::BmHeader;
using testing::PcxHeader;
using testing::TBytes;

struct TFormCase {
  const char* name;
  TPictureKind kind;
  TBytes head;
  int bits;
  int colours;
  TPictureCompression compression;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// dumping the struct.
void PrintTo(const TFormCase& c, std::ostream* os) {
  *os << c.name;
}

class PictureFormTest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(PictureFormTest, HeaderTellsTheForm) {
  const TFormCase& c = GetParam();
  const auto form = PictureFormOf(c.kind, c.head);
  // Stops here when no form comes back, since the next lines dereference it.
  ASSERT_TRUE(form);
  EXPECT_EQ(form->bitsPerPixel, c.bits);
  EXPECT_EQ(form->paletteColours, c.colours);
  EXPECT_EQ(form->compression, c.compression);
}

using C = TPictureCompression;
// Up to 8 bits, coloursUsed = 0 stands for the full 2^bits, so 8 bits give 256, while coloursUsed
// = 20 gives 20. PCX depth is bits times planes: 1 x 4 = 4 and 8 x 3 = 24. GoogleTest needs the
// names unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Forms, PictureFormTest,
    ::testing::Values(
        TFormCase{"Bmp8", TPictureKind::Bmp, BmHeader({}), 8, 256, C::None},
        TFormCase{"Bmp8Rle", TPictureKind::Bmp, BmHeader({.compression = 1}), 8, 256, C::Rle8},
        TFormCase{"Bmp4Rle", TPictureKind::Bmp, BmHeader({.bitCount = 4, .compression = 2}), 4, 16,
                  C::Rle4},
        TFormCase{"Bmp8Of20Colours", TPictureKind::Bmp, BmHeader({.coloursUsed = 20}), 8, 20,
                  C::None},
        TFormCase{"Bmp24", TPictureKind::Bmp, BmHeader({.bitCount = 24}), 24, 0, C::None},
        TFormCase{"Bmp16Masks", TPictureKind::Bmp, BmHeader({.bitCount = 16, .compression = 3}), 16,
                  0, C::BitFields},
        TFormCase{"Os2Bmp1", TPictureKind::Bmp, BmHeader({.headerSize = 12, .bitCount = 1}), 1, 2,
                  C::None},
        TFormCase{"Windows1x4", TPictureKind::Bmp, TBytes{0, 0, 4, 0, 4, 0, 2, 0, 1, 4}, 4, 16,
                  C::None},
        TFormCase{"Pcx8Rle", TPictureKind::Pcx, PcxHeader({}), 8, 256, C::Rle},
        TFormCase{"Pcx4Planes", TPictureKind::Pcx, PcxHeader({.bpp = 1, .planes = 4}), 4, 16,
                  C::Rle},
        TFormCase{"Pcx24Plain", TPictureKind::Pcx, PcxHeader({.encoding = 0, .planes = 3}), 24, 0,
                  C::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFormRefusalTest, NoFormFromBytesOfNoHeader) {
  const TBytes bmp = BmHeader({});
  // 30 bytes of the 54 that BmHeader writes here (14 + 40).
  EXPECT_FALSE(PictureFormOf(TPictureKind::Bmp, TBytes(bmp.begin(), bmp.begin() + 30)));
  EXPECT_FALSE(PictureFormOf(TPictureKind::Bmp, BmHeader({.compression = 7})));
  EXPECT_FALSE(PictureFormOf(TPictureKind::Bmp, BmHeader({.headerSize = 64, .compression = 3})));
  EXPECT_FALSE(PictureFormOf(TPictureKind::Bmp, PcxHeader({})));
  EXPECT_FALSE(PictureFormOf(TPictureKind::Pcx, bmp));
  EXPECT_FALSE(PictureFormOf(TPictureKind::Pcx, TBytes{10, 5, 1}));
}

}  // namespace
}  // namespace tarvex
