#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/palettes.h"
#include "support/file_io.h"

namespace tarvex {

// The palette file formats a picture's palette is exported in.
enum class TPaletteFileKind {
  Jasc,  // ".pal": "JASC-PAL", "0100", the count, then one "R G B" line per colour (CR LF)
  Gimp,  // ".gpl": "GIMP Palette", "Name:", "Columns: 16", "#", then "R G B\tIndexN" lines
  Act,   // ".act": 256 colours of three bytes, 768 bytes, the entries past the palette black
};

// The format that the file name's extension asks for, in any case; nothing for any other.
std::optional<TPaletteFileKind> PaletteFileKindFor(std::string_view fileName);

// The bytes of a palette file of `colours` (at most 256 are written; those past are left out).
// `name` is the palette's name in a GIMP palette, its line breaks turned into spaces.
std::vector<std::uint8_t> PaletteFileBytes(TPaletteFileKind kind, std::span<const TRgb> colours,
                                           std::string_view name);

// Writes the palette file at `path` through the safe writer, in the format of its extension; the
// file `refused` (the open archive) is never replaced. Throws std::invalid_argument for a name
// with none of the three extensions, StreamError when the file cannot be written or a symbolic
// link stands at its name (an existing file is then as it was).
void WritePaletteFile(const std::string& path, std::span<const TRgb> colours, std::string_view name,
                      const std::optional<TFileId>& refused = std::nullopt);

}  // namespace tarvex
