/*
 * Checks how numbers become text and how ASCII letters are upper-cased.
 */
#include "support/formatting.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvex {
namespace {

TEST(FormattingTest, PlainDecimal) {
  EXPECT_EQ(PlainDecimal(0), "0");
  EXPECT_EQ(PlainDecimal(-12), "-12");
  // This minimum has no positive counterpart in 32 bits, so negating it before formatting would
  // overflow.
  EXPECT_EQ(PlainDecimal(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(FormattingTest, FormatThousands) {
  // Dots group positive values from 1000 up, while negative ones stay ungrouped.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.000"},
      {1024, "1.024"},
      {65536, "65.536"},
      {123456, "123.456"},
      {1234567, "1.234.567"},
      {2147483647, "2.147.483.647"},
      {-5000, "-5000"},
      {-1234, "-1234"},
      {4294967296, "4.294.967.296"},
      {std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(FormatThousands(value), text) << value;
}

TEST(FormattingTest, UpperCaseAsciiTouchesOnlyAToZ) {
  EXPECT_EQ(UpperCaseAscii(".bmp"), ".BMP");
  EXPECT_EQ(UpperCaseAscii("a1-z_\xE9\xFF"), "A1-Z_\xE9\xFF");
  // The explicit length 3 keeps the embedded NUL, where a plain literal would end.
  EXPECT_EQ(UpperCaseAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
}  // namespace tarvex
