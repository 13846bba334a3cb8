/*
 * Turns the words by which a user names entries into table indexes, and entry names into printable
 * text and back. Words that came from --index or --name carry a mark in front, so that one list of
 * strings can hold them beside plain words. SelectEntries tries each word as an index, then as an
 * exact name, then as a pattern, and gives up the whole selection at the first word that fits
 * nothing.
 */
#include "cli/entry_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "support/name_pattern.h"

namespace tarvex::cli {

namespace {

// What IndexSelector and NameSelector put before the argument.
constexpr std::string_view IndexMark("\0index\0", 7);
// The length is given because the text begins with a zero byte: without it the mark would be empty
// and every word would seem to start with it. A word typed on a command line cannot hold a zero
// byte, so it is never taken for a marked one.
constexpr std::string_view NameMark("\0name\0", 6);

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string NameOf(const TVarConst& state, std::int32_t index) {
  return state.WarEntries[static_cast<std::size_t>(index)].NameText();
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

}  // namespace

// Digits alone count: a sign or a space makes the text a name.
bool IsDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives plain ASCII that UnescapedName turns back into the same bytes: byte E9 becomes \xE9. A
// backslash is doubled, so a name that really holds the four characters \x41 is not read back as
// "A".
std::string EscapedName(std::string_view name) {
  std::string text;
  for (char c : name) {
    // Without the unsigned cast, a byte above 7F could be widened as a negative number and print
    // as FFFFFFE9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text.push_back(c);
    }
  }
  return text;
}

std::string UnescapedName(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pair is tried first and skipped whole, so \\x41 gives the text \x41 and not a backslash
    // with an "A". A backslash that starts neither form stays as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      name.push_back('\\');
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      // For \xE9 this is 14 * 16 + 9 = 233. The step of 3 below and the loop's own then pass all
      // four characters.
      name.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
      i += 3;
    } else {
      name.push_back(text[i]);
    }
  }
  return name;
}

std::string IndexSelector(std::string_view number) {
  return std::string(IndexMark).append(number);
}

std::string NameSelector(std::string_view name) {
  return std::string(NameMark).append(name);
}

bool IsOptionSelector(std::string_view text) {
  return text.starts_with(IndexMark) || text.starts_with(NameMark);
}

std::string ShownSelector(std::string_view text) {
  if (text.starts_with(IndexMark)) return "--index " + std::string(text.substr(IndexMark.size()));
  if (text.starts_with(NameMark)) return "--name " + std::string(text.substr(NameMark.size()));
  return std::string(text);
}

TSelection SelectEntries(const TVerb& verb, const std::vector<std::string>& texts,
                         const TVarConst& state, std::ostream& err, bool ignoreCase) {
  TSelection selection;
  // A negative count would become a huge size in the cast.
  std::vector<bool> taken(static_cast<std::size_t>(std::max(state.EntryCount, 0)));
  const auto take = [&](std::int32_t index) {
    // Entries keep the order in which they were first chosen, without repeats: the words 3 1 3
    // give 3, 1.
    if (!taken[static_cast<std::size_t>(index)]) selection.entries.push_back(index);
    taken[static_cast<std::size_t>(index)] = true;
  };
  // Drops what earlier words had chosen, so a caller never acts on half of a selection.
  const auto fail = [&](int status) {
    selection.entries.clear();
    selection.status = status;
    return selection;
  };
  const auto takeNamed = [&](const std::string& name) {
    bool found = false;
    for (std::int32_t i = 0; i < state.EntryCount; ++i) {
      if (SameName(NameOf(state, i), name, ignoreCase)) {
        take(i);
        found = true;
      }
    }
    return found;
  };
  for (const std::string& argument : texts) {
    const bool byIndex = argument.starts_with(IndexMark);
    const bool byName = argument.starts_with(NameMark);
    const std::string_view text = std::string_view(argument).substr(byIndex  ? IndexMark.size()
                                                                    : byName ? NameMark.size()
                                                                             : 0);
    if (byIndex || (!byName && IsDecimal(text))) {
      // A bare number that is also a name is refused rather than guessed at. With --index the
      // names are not looked at.
      if (!byIndex && takeNamed(std::string(text))) {
        return fail(UsageError(verb, err,
                               std::string(text) + " is an index, and an entry is named " +
                                   std::string(text) + " too: say --index " + std::string(text) +
                                   " or --name " + std::string(text)));
      }
      std::int32_t index = -1;
      const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), index);
      if (failure != std::errc() || end != text.data() + text.size() || index >= state.EntryCount) {
        err << "tarvex " << verb.name << ": no entry " << text << " (the archive has "
            << state.EntryCount << ")\n";
        return fail(ExitFailed);
      }
      take(index);
      continue;
    }
    const std::string name = UnescapedName(text);
    // An exact name goes before a pattern, so an entry whose name itself looks like a pattern can
    // be picked without its matches.
    if (takeNamed(name)) continue;
    // Unescaping \x00 can put a zero byte in the name. NameText stops at the first zero, so no
    // entry can have such a name.
    if (byName || !HoldsPattern(std::string_view(name)) || name.find('\0') != std::string::npos) {
      err << "tarvex " << verb.name << ": no entry named " << text << '\n';
      return fail(ExitFailed);
    }
    bool found = false;
    for (std::int32_t i = 0; i < state.EntryCount; ++i) {
      if (NamePatternMatches(name, NameOf(state, i), ignoreCase)) {
        take(i);
        found = true;
      }
    }
    if (!found) {
      err << "tarvex " << verb.name << ": no entry matches " << text << '\n';
      return fail(ExitFailed);
    }
  }
  return selection;
}

TOneSelection SelectOneEntry(const TVerb& verb, const std::string& text, const TVarConst& state,
                             std::ostream& err, bool ignoreCase) {
  const TSelection selection = SelectEntries(verb, {text}, state, err, ignoreCase);
  if (selection.status != ExitDone) return {-1, selection.status};
  // A pattern or a name held by several entries can select more than one; the first is not
  // silently taken.
  if (selection.entries.size() != 1) {
    err << "tarvex " << verb.name << ": " << ShownSelector(text) << " selects "
        << selection.entries.size() << " entries; name one by its index\n";
    return {-1, ExitFailed};
  }
  return {selection.entries.front(), ExitDone};
}

}  // namespace tarvex::cli
