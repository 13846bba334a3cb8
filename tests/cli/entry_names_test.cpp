#include "cli/entry_names.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvex::cli {
namespace {

TEST(EntryNames, EscapedNamesReadBackAsTheirBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"PLAIN.BMP", "PLAIN.BMP"},
      {"back\\slash", "back\\\\slash"},
      {std::string("\x01\x7F\xFF", 3), "\\x01\\x7F\\xFF"},
      {"tab\there", "tab\\x09here"},
      {"\\x41", "\\\\x41"},  // a name that looks like an escape
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(EscapedName(name), shown);
    EXPECT_EQ(UnescapedName(shown), name) << shown;
  }
  // Only the two escapes list writes are read; any other backslash is itself.
  EXPECT_EQ(UnescapedName("a\\b\\x4"), "a\\b\\x4");
  EXPECT_EQ(UnescapedName("\\x4a"), "J");
}

TEST(EntryNames, SelectByIndexNamePatternInFirstSelectedOrder) {
  TVarConst state;
  const char* names[] = {"A.BMP", "B.PCX", "A.BMP", "C.TXT", "[X].DAT", "\xE9.DAT"};
  state.EntryCount = 6;
  for (std::size_t i = 0; i < 6; ++i) state.WarEntries[i].SetName(names[i]);
  struct TCase {
    std::vector<std::string> args;
    std::optional<std::vector<std::int32_t>> selected;
    std::string err;
  };
  const TCase cases[] = {
      {{"3", "0"}, {{3, 0}}, ""},
      {{"A.BMP"}, {{0, 2}}, ""},
      {{"2", "A.BMP"}, {{2, 0}}, ""},
      {{"*.BMP", "*"}, {{0, 2, 1, 3, 4, 5}}, ""},
      {{"?.PCX"}, {{1}}, ""},
      {{"[X].DAT"}, {{4}}, ""},  // the exact name before the pattern
      {{"[AB].*"}, {{0, 1, 2}}, ""},
      {{"\\xE9.DAT"}, {{5}}, ""},
      {{"a.bmp"}, std::nullopt, "tarvex list: no entry named a.bmp\n"},
      {{"*.WAV"}, std::nullopt, "tarvex list: no entry matches *.WAV\n"},
      {{"6"}, std::nullopt, "tarvex list: no entry 6 (the archive has 6)\n"},
      {{"99999999999"}, std::nullopt, "tarvex list: no entry 99999999999 (the archive has 6)\n"},
      {{"0", "nope"}, std::nullopt, "tarvex list: no entry named nope\n"},
  };
  for (const TCase& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(SelectEntries(ListVerb, c.args, state, err), c.selected) << c.args[0];
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace tarvex::cli
