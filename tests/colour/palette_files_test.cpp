/*
 * Writes palettes in three file formats and reads them back with small strict parsers of its own,
 * so that the bytes on disk are judged apart from the writer. The text formats are first cut into
 * lines, then each line into a colour, while the ACT form is compared as raw triples. Further
 * tests cover how the file name selects the format, which destinations are refused without being
 * changed, and what happens to more than 256 colours.
 */
#include "colour/palette_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/stream_error.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::ReadFileBytes;
using testing::TTempDir;

// The casts wrap at 256, so any count works: colour 40 has a blue of 280 - 256 = 24. Each channel
// follows its own formula, which makes swapped channels show up as a difference.
std::vector<TRgb> SomeColours(std::size_t count) {
  std::vector<TRgb> colours;
  for (std::size_t i = 0; i < count; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7)});
  }
  return colours;
}

// Cuts at each separator and drops it. Text after the last separator is not returned, so the
// closing check compares where the scan stopped with the text's size and fails if something is
// left over.
std::vector<std::string> LinesOf(const std::vector<std::uint8_t>& bytes, const char* end) {
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  const std::string separator(end);
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;
       from = at + separator.size()) {
    lines.push_back(text.substr(from, at - from));
  }
  EXPECT_EQ(from, text.size()) << "the last line ends with its line break";
  return lines;
}

TRgb ColourOf(const std::string& triple) {
  // A triple that ends early leaves its missing channels at -1, which the range check then
  // catches.
  std::istringstream in(triple);
  int r = -1, g = -1, b = -1;
  in >> r >> g >> b;
  EXPECT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << triple;
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// What a reader of JASC palettes takes from the file: the header lines, the count, the colours.
std::vector<TRgb> ParseJasc(const std::vector<std::uint8_t>& bytes) {
  const auto lines = LinesOf(bytes, "\r\n");
  EXPECT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "JASC-PAL");
  EXPECT_EQ(lines[1], "0100");
  const std::size_t count = std::stoul(lines[2]);
  // The three extra lines are the magic, the version and the count itself.
  EXPECT_EQ(lines.size(), count + 3);
  std::vector<TRgb> colours;
  for (std::size_t i = 3; i < lines.size(); ++i) colours.push_back(ColourOf(lines[i]));
  return colours;
}

// GIMP's reader: the magic line, Name and Columns, comments, then "R G B<TAB>name" lines.
std::vector<TRgb> ParseGimp(const std::vector<std::uint8_t>& bytes, std::string& name) {
  const auto lines = LinesOf(bytes, "\n");
  EXPECT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GIMP Palette");
  // Searching backwards from position 0 can match only at the start, so this asks whether the line
  // begins with the prefix.
  EXPECT_EQ(lines[1].rfind("Name: ", 0), 0u);
  name = lines[1].substr(6);
  EXPECT_EQ(lines[2], "Columns: 16");
  EXPECT_EQ(lines[3], "#");
  std::vector<TRgb> colours;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::size_t tab = lines[i].find('\t');
    EXPECT_NE(tab, std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(tab + 1), "Index" + std::to_string(i - 4));
    colours.push_back(ColourOf(lines[i].substr(0, tab)));
  }
  return colours;
}

TEST(PaletteFilesTest, EachFormatReadsBackAsWritten) {
  TTempDir dir;
  for (const std::size_t count : {std::size_t{2}, std::size_t{16}, std::size_t{256}}) {
    SCOPED_TRACE(count);
    const auto colours = SomeColours(count);

    WritePaletteFile(dir.file("game.pal"), colours, "UNIT.BMP");
    EXPECT_EQ(ParseJasc(ReadFileBytes(dir.file("game.pal"))), colours);

    // The upper-case extension must still select the GIMP form. The line breaks in the name would
    // split the Name line in two, so each of them has to come back as one space.
    WritePaletteFile(dir.file("game.GPL"), colours, "UNIT\r\n.BMP");
    std::string name;
    EXPECT_EQ(ParseGimp(ReadFileBytes(dir.file("game.GPL")), name), colours);
    EXPECT_EQ(name, "UNIT  .BMP");

    WritePaletteFile(dir.file("game.act"), colours, "UNIT.BMP");
    const auto act = ReadFileBytes(dir.file("game.act"));
    // An ACT file has room for 256 triples whatever the count, and the entries past the given
    // colours are black.
    ASSERT_EQ(act.size(), 768u);
    for (std::size_t i = 0; i < 256; ++i) {
      const TRgb expected = i < count ? colours[i] : TRgb{};
      EXPECT_EQ((TRgb{act[i * 3], act[i * 3 + 1], act[i * 3 + 2]}), expected) << i;
    }
  }
}

TEST(PaletteFilesTest, ExtensionChoosesTheFormatAndOthersAreRefused) {
  EXPECT_EQ(PaletteFileKindFor("a.PAL"), TPaletteFileKind::Jasc);
  // Only the extension of the last path component counts, not the one in the folder's name.
  EXPECT_EQ(PaletteFileKindFor("dir.gpl/a.act"), TPaletteFileKind::Act);
  EXPECT_EQ(PaletteFileKindFor("a.gpl"), TPaletteFileKind::Gimp);
  EXPECT_EQ(PaletteFileKindFor("pal"), std::nullopt);
  EXPECT_EQ(PaletteFileKindFor("a.pal.txt"), std::nullopt);

  TTempDir dir;
  EXPECT_THROW(WritePaletteFile(dir.file("a.txt"), SomeColours(4), "x"), std::invalid_argument);
  // A folder at the name is refused by the safe writer, and stays.
  std::filesystem::create_directory(dir.file("taken.pal"));
  EXPECT_THROW(WritePaletteFile(dir.file("taken.pal"), SomeColours(4), "x"), StreamError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.pal")));
#ifndef _WIN32
  // The link points to a name that does not exist. Writing through it would create that file, so
  // the test also checks that it is still absent.
  std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("link.gpl"));
  EXPECT_THROW(WritePaletteFile(dir.file("link.gpl"), SomeColours(4), "x"), StreamError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
#endif
}

TEST(PaletteFilesTest, MoreThan256ColoursAreCut) {
  const auto colours = SomeColours(300);
  EXPECT_EQ(ParseJasc(PaletteFileBytes(TPaletteFileKind::Jasc, colours, "")).size(), 256u);
  EXPECT_EQ(PaletteFileBytes(TPaletteFileKind::Act, colours, "").size(), 768u);
}

}  // namespace
}  // namespace tarvex
