#include "cli/entry_names.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

namespace tarvex::cli {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDecimal(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string NameOf(const TVarConst& state, std::int32_t index) {
  return state.WarEntries[static_cast<std::size_t>(index)].NameText();
}

}  // namespace

std::string EscapedName(std::string_view name) {
  std::string text;
  for (char c : name) {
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
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      name.push_back('\\');
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      name.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
      i += 3;
    } else {
      name.push_back(text[i]);
    }
  }
  return name;
}

std::optional<std::vector<std::int32_t>> SelectEntries(const TVerb& verb,
                                                       const std::vector<std::string>& texts,
                                                       const TVarConst& state, std::ostream& err) {
  std::vector<std::int32_t> selected;
  std::vector<bool> taken(static_cast<std::size_t>(std::max(state.EntryCount, 0)));
  const auto take = [&](std::int32_t index) {
    if (!taken[static_cast<std::size_t>(index)]) selected.push_back(index);
    taken[static_cast<std::size_t>(index)] = true;
  };
  for (const std::string& text : texts) {
    if (IsDecimal(text)) {
      std::int32_t index = -1;
      const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), index);
      if (failure != std::errc() || index >= state.EntryCount) {
        err << "tarvex " << verb.name << ": no entry " << text << " (the archive has "
            << state.EntryCount << ")\n";
        return std::nullopt;
      }
      take(index);
      continue;
    }
    const std::string name = UnescapedName(text);
    bool found = false;
    for (std::int32_t i = 0; i < state.EntryCount; ++i) {
      if (NameOf(state, i) == name) {
        take(i);
        found = true;
      }
    }
    if (found) continue;
    if (name.find_first_of("*?[") == std::string::npos || name.find('\0') != std::string::npos) {
      err << "tarvex " << verb.name << ": no entry named " << text << '\n';
      return std::nullopt;
    }
    for (std::int32_t i = 0; i < state.EntryCount; ++i) {
      if (::fnmatch(name.c_str(), NameOf(state, i).c_str(), FNM_NOESCAPE) == 0) {
        take(i);
        found = true;
      }
    }
    if (!found) {
      err << "tarvex " << verb.name << ": no entry matches " << text << '\n';
      return std::nullopt;
    }
  }
  return selected;
}

std::optional<std::int32_t> SelectOneEntry(const TVerb& verb, const std::string& text,
                                           const TVarConst& state, std::ostream& err) {
  const auto selected = SelectEntries(verb, {text}, state, err);
  if (!selected) return std::nullopt;
  if (selected->size() != 1) {
    err << "tarvex " << verb.name << ": " << text << " selects " << selected->size()
        << " entries; name one by its index\n";
    return std::nullopt;
  }
  return selected->front();
}

}  // namespace tarvex::cli
