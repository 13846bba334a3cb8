/*
 * Checks how entry names are written for the terminal and read back, and how the selectors given
 * to a verb become entry indices. The first test takes names through EscapedName and UnescapedName
 * in both directions. The second fills a state in memory, with no archive file, and runs
 * SelectEntries on it once per table row, comparing the indices, the exit status and the message.
 */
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
  // Lowercase hex digits are read too, though the escapes written above use uppercase ones.
  EXPECT_EQ(UnescapedName("\\x4a"), "J");
}

TEST(EntryNames, SelectByIndexNamePatternInFirstSelectedOrder) {
  TVarConst state;
  // Index 7 is named 007 and index 6 is named 7, so a bare 7 could mean either entry; A.BMP
  // appears twice so that one name selects two entries.
  const char* names[] = {"A.BMP", "B.PCX", "A.BMP", "C.TXT", "[X].DAT", "\xE9.DAT", "7", "007"};
  state.EntryCount = 8;
  for (std::size_t i = 0; i < 8; ++i) state.WarEntries[i].SetName(names[i]);
  struct TCase {
    std::vector<std::string> args;
    std::vector<std::int32_t> selected;
    int status;
    std::string errPart;
    bool ignoreCase = false;
  };
  const std::string ambiguous =
      "7 is an index, and an entry is named 7 too: say --index 7 or "
      "--name 7\n";
  // Selections keep the order of the arguments and take an entry once: 2 followed by A.BMP gives
  // 2, 0, since A.BMP matches 0 and 2 and 2 is already taken. One selector that fails empties the
  // whole selection, as 0 with nope shows.
  const TCase cases[] = {
      {{"3", "0"}, {3, 0}, ExitDone, ""},
      {{"A.BMP"}, {0, 2}, ExitDone, ""},
      {{"2", "A.BMP"}, {2, 0}, ExitDone, ""},
      {{"*.BMP", "*"}, {0, 2, 1, 3, 4, 5, 6, 7}, ExitDone, ""},
      {{"?.PCX"}, {1}, ExitDone, ""},
      {{"[X].DAT"}, {4}, ExitDone, ""},  // the exact name before the pattern
      {{"[AB].*"}, {0, 1, 2}, ExitDone, ""},
      {{"[!AB].*"}, {3, 5}, ExitDone, ""},
      {{"\\xE9.DAT"}, {5}, ExitDone, ""},
      {{"a.bmp"}, {}, ExitFailed, "tarvex list: no entry named a.bmp\n"},
      {{"*.WAV"}, {}, ExitFailed, "tarvex list: no entry matches *.WAV\n"},
      {{"8"}, {}, ExitFailed, "tarvex list: no entry 8 (the archive has 8)\n"},
      {{"99999999999"}, {}, ExitFailed, "tarvex list: no entry 99999999999 (the archive has 8)\n"},
      {{"0", "nope"}, {}, ExitFailed, "tarvex list: no entry named nope\n"},
      // A number that is also a name is read neither way; the options say which.
      {{"7"}, {}, ExitUsage, "tarvex list: " + ambiguous},
      {{"0", "007"}, {}, ExitUsage, "an entry is named 007 too"},
      {{"07"}, {7}, ExitDone, ""},
      {{IndexSelector("7")}, {7}, ExitDone, ""},
      {{NameSelector("7"), NameSelector("007")}, {6, 7}, ExitDone, ""},
      {{NameSelector("\\xE9.DAT"), IndexSelector("0")}, {5, 0}, ExitDone, ""},
      {{NameSelector("[X].DAT")}, {4}, ExitDone, ""},
      {{NameSelector("*.BMP")}, {}, ExitFailed, "no entry named *.BMP\n"},  // never a pattern
      {{NameSelector("0")}, {}, ExitFailed, "no entry named 0\n"},
      {{IndexSelector("8")}, {}, ExitFailed, "no entry 8 (the archive has 8)\n"},
      // Without regard to case, for the ASCII letters only.
      {{"a.bmp"}, {0, 2}, ExitDone, "", true},
      {{"*.pcx", "c.*"}, {1, 3}, ExitDone, "", true},
      {{NameSelector("[x].dat")}, {4}, ExitDone, "", true},
      {{"\\xC9.DAT"}, {}, ExitFailed, "no entry named \\xC9.DAT\n", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ShownSelector(c.args[0]));
    std::ostringstream err;
    const TSelection selection = SelectEntries(ListVerb, c.args, state, err, c.ignoreCase);
    EXPECT_EQ(selection.entries, c.selected);
    EXPECT_EQ(selection.status, c.status);
    // Searching for an empty string succeeds on any text, so rows that expect no message need this
    // exact comparison.
    if (c.errPart.empty()) {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_NE(err.str().find(c.errPart), std::string::npos) << err.str();
    }
  }
}

}  // namespace
}  // namespace tarvex::cli
