#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex {

// Shell patterns over entry names, the same for the command line and the window's find field:
// * matches any run of characters, ? any one, [...] one of a set ("[A-C_]", and "[!...]" or
// "[^...]" for any but those; a ] first in the set is one of them). A [ without its ] is itself,
// and a backslash is no escape. `fold` maps each character to the one it is compared as, so
// that a pattern can ignore case. The time is bounded by the product of the two lengths.
template <class Char, class Fold>
bool PatternMatches(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
                    Fold fold);

// The pattern on bytes: with `ignoreCase`, the ASCII letters of either case are one.
bool NamePatternMatches(std::string_view pattern, std::string_view name, bool ignoreCase);

// Whether the text holds a character that makes it a pattern rather than a name.
template <class Char>
bool HoldsPattern(std::basic_string_view<Char> text) {
  for (const Char c : text) {
    if (c == Char('*') || c == Char('?') || c == Char('[')) return true;
  }
  return false;
}

// ASCII letters as lower case, every other byte as itself.
inline char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace pattern_detail {

// Whether the one character `c` matches the item of the pattern at `at`, which is no *; `next`
// is where the item after it begins.
template <class Char, class Fold>
bool ItemMatches(std::basic_string_view<Char> pattern, std::size_t at, Char c, Fold& fold,
                 std::size_t& next) {
  const Char first = pattern[at];
  if (first == Char('?')) {
    next = at + 1;
    return true;
  }
  if (first == Char('[')) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == Char('!') || pattern[i] == Char('^'));
    if (negated) ++i;
    const std::size_t setBegin = i;
    // The ] that closes the set: not the one right after the [ (or its !).
    std::size_t close = setBegin < pattern.size() ? setBegin + 1 : pattern.size();
    while (close < pattern.size() && pattern[close] != Char(']')) ++close;
    if (close < pattern.size()) {
      const Char folded = fold(c);
      bool inSet = false;
      for (std::size_t k = setBegin; k < close; ++k) {
        if (k + 2 < close && pattern[k + 1] == Char('-')) {
          inSet = inSet || (fold(pattern[k]) <= folded && folded <= fold(pattern[k + 2]));
          k += 2;
        } else {
          inSet = inSet || fold(pattern[k]) == folded;
        }
      }
      next = close + 1;
      return inSet != negated;
    }
  }
  next = at + 1;
  return fold(first) == fold(c);
}

}  // namespace pattern_detail

template <class Char, class Fold>
bool PatternMatches(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
                    Fold fold) {
  constexpr std::size_t none = std::basic_string_view<Char>::npos;
  std::size_t p = 0;
  std::size_t n = 0;
  // Where to go on after the last * when what follows it fails: one character further.
  std::size_t afterStar = none;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == Char('*')) {
      afterStar = ++p;
      starName = n;
      continue;
    }
    std::size_t next = 0;
    if (p < pattern.size() && pattern_detail::ItemMatches(pattern, p, name[n], fold, next)) {
      p = next;
      ++n;
      continue;
    }
    if (afterStar == none) return false;
    p = afterStar;
    n = ++starName;
  }
  while (p < pattern.size() && pattern[p] == Char('*')) ++p;
  return p == pattern.size();
}

}  // namespace tarvex
