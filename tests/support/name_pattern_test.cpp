/*
 * Runs one table of shell-style patterns against names, matching each pair once with case
 * respected and once with case ignored.
 */
#include "support/name_pattern.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(NamePattern, StarsMarksAndSetsAsTheShellReadsThem) {
  struct TCase {
    const char* pattern;
    const char* name;
    // Expected result when the last argument is false; ignoringCase is the one for true.
    bool matches;
    bool ignoringCase;
  };
  // A ] directly after the opening [ or [! belongs to the set, and a - at either end of a set
  // stands for itself. In "*A*B*C" the stars must stretch until the final C meets the name's end,
  // so a name ending in "_" fails. In "**?" the stars may take nothing, but ? still needs one
  // character.
  const TCase cases[] = {
      {"*.PCX", "MAP.PCX", true, true},
      {"*.PCX", "MAP.PCXX", false, false},
      {"*.PCX", "map.pcx", false, true},
      {"*", "", true, true},
      {"", "A", false, false},
      {"UNIT?.STR", "UNIT1.STR", true, true},
      {"UNIT?.STR", "UNIT12.STR", false, false},
      {"*A*B*C", "xxAyyBzzAB_C", true, true},
      {"*A*B*C", "xxAyyBzzAB_", false, false},
      {"**?", "", false, false},
      {"UNIT[12].STR", "UNIT2.STR", true, true},
      {"UNIT[12].STR", "UNIT3.STR", false, false},
      {"UNIT[!12].STR", "UNIT3.STR", true, true},
      {"UNIT[^12].STR", "UNIT1.STR", false, false},
      {"[A-C]*", "B.BMP", true, true},
      {"[A-C]*", "b.bmp", false, true},
      {"[A-C]*", "D.BMP", false, false},
      {"[-A]*", "-X", true, true},
      {"[A-]*", "-X", true, true},
      {"[]]*", "]X", true, true},
      {"[!]]*", "]X", false, false},
      {"[X].DAT", "X.DAT", true, true},
      {"[X].DAT", "[X].DAT", false, false},
      {"A[1", "A[1", true, true},    // a [ without its ] is itself
      {"A\\*", "A\\B", true, true},  // a backslash is no escape
      {"\xE9*", "\xE9.DAT", true, true},
      {"\xC9*", "\xE9.DAT", false, false},  // only ASCII letters fold
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NamePatternMatches(c.pattern, c.name, false), c.matches)
        << c.pattern << " / " << c.name;
    EXPECT_EQ(NamePatternMatches(c.pattern, c.name, true), c.ignoringCase)
        << c.pattern << " / " << c.name << " ignoring case";
  }
}

}  // namespace
}  // namespace tarvex
