#pragma once

#include <string>
#include <string_view>

namespace tarvex::cli {

// A JSON string of the bytes read as Latin-1, so that every byte is one character: entry names
// and the texts that hold them.
std::string JsonLatin1String(std::string_view bytes);

// The bytes as upper-case hex digits, two per byte.
std::string HexOf(std::string_view bytes);

}  // namespace tarvex::cli
