/*
 * Exports a list of colours as a JASC, GIMP or ACT palette file. The extension of the target name
 * picks the format, the contents are built completely in memory, and the result is then written in
 * one call to the target's folder. Building the bytes touches no file, so it can be used
 * separately from writing.
 */
#include "colour/palette_files.h"

#include <algorithm>
#include <stdexcept>

#include "support/file_io.h"
#include "support/safe_file_writer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  // Keeps the iterator subtraction below from stepping before the start of a short name.
  if (text.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(),
                    text.end() - static_cast<std::ptrdiff_t>(ending.size()), [](char a, char b) {
                      const auto lower = [](char c) {
                        // Folds ASCII letters only, so the match does not depend on the locale.
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                      };
                      return lower(a) == lower(b);
                    });
}

void Append(std::vector<std::uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

std::string Triple(const TRgb& colour, bool aligned) {
  const auto number = [aligned](int value) {
    std::string text = std::to_string(value);
    // Pads to three columns, so 7 becomes two spaces and a 7. The value must have at most three
    // digits, or the unsigned 3 - text.size() would wrap.
    if (aligned) text.insert(0, 3 - text.size(), ' ');
    return text;
  };
  return number(colour.red) + ' ' + number(colour.green) + ' ' + number(colour.blue);
}

}  // namespace

std::optional<TPaletteFileKind> PaletteFileKindFor(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".pal")) return TPaletteFileKind::Jasc;
  if (EndsWithNoCase(fileName, ".gpl")) return TPaletteFileKind::Gimp;
  if (EndsWithNoCase(fileName, ".act")) return TPaletteFileKind::Act;
  return std::nullopt;
}

std::vector<std::uint8_t> PaletteFileBytes(TPaletteFileKind kind, std::span<const TRgb> colours,
                                           std::string_view name) {
  // Cut before the switch so that the count written in the JASC header agrees with the lines after
  // it, and the ACT loop stays inside its 768 bytes.
  colours = colours.first(std::min(colours.size(), PaletteSize));
  std::vector<std::uint8_t> bytes;
  switch (kind) {
    case TPaletteFileKind::Jasc:
      Append(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n");
      for (const TRgb& colour : colours) Append(bytes, Triple(colour, false) + "\r\n");
      break;
    case TPaletteFileKind::Gimp: {
      std::string shownName(name);
      // The name occupies one line of a line-based format; a break inside it would push its
      // remainder onto a line of its own.
      std::replace_if(
          shownName.begin(), shownName.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      Append(bytes, "GIMP Palette\nName: " + shownName + "\nColumns: 16\n#\n");
      for (std::size_t i = 0; i < colours.size(); ++i) {
        Append(bytes, Triple(colours[i], true) + "\tIndex" + std::to_string(i) + "\n");
      }
      break;
    }
    case TPaletteFileKind::Act:
      // The full size is zeroed first, so a short palette leaves black entries behind it. Colour i
      // starts at byte 3 * i: colour 2 fills bytes 6 to 8.
      bytes.assign(PaletteSize * 3, 0);
      for (std::size_t i = 0; i < colours.size(); ++i) {
        bytes[i * 3] = colours[i].red;
        bytes[i * 3 + 1] = colours[i].green;
        bytes[i * 3 + 2] = colours[i].blue;
      }
      break;
  }
  return bytes;
}

void WritePaletteFile(const std::string& path, std::span<const TRgb> colours, std::string_view name,
                      const std::optional<TFileId>& refused) {
  // Settled before the folder is opened, so an unsupported extension throws without touching the
  // disk.
  const auto kind = PaletteFileKindFor(path);
  if (!kind) throw std::invalid_argument("A palette file ends in .pal, .gpl or .act");
  const TFolderAndName parts = SplitTargetPath(path);
  const TOpenFolder folder(parts.folder, path);
  // A symbolic link at the target is reported through the return value, and is turned into an
  // exception here so that the caller cannot take it for a finished write.
  if (WriteWholeFileIn(folder, parts.name, path, PaletteFileBytes(*kind, colours, name), refused) ==
      TFolderWrite::SymbolicLink) {
    throw StreamError::CannotCreateBecause(path, "it is a symbolic link");
  }
}

}  // namespace tarvex
