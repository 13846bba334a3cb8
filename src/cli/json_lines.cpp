/*
 * Turns raw bytes into text that JSON output can carry, working byte by byte and accepting any
 * value, zero bytes included.
 */
#include "cli/json_lines.h"

#include <cstdio>

namespace tarvex::cli {

std::string JsonLatin1String(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text.push_back('\\');
      text.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      text += escape;
    } else if (byte < 0x80) {
      text.push_back(c);
    } else {
      // UTF-8 needs two bytes for 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
      // 0xA9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text + "\"";
}

std::string HexOf(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

}  // namespace tarvex::cli
