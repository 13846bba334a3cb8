/*
 * Keeps one table that ties each picture kind to its extension, readers and header check, and
 * finds entries in it by kind or by file name. It also words the readers' results for the user.
 */
#include "imaging/picture_formats.h"

#include <array>

#include "imaging/bmp_reader.h"
#include "imaging/ost_pcx.h"
#include "support/formatting.h"

namespace tarvex {

namespace {

// The rows must stand in the order of TPictureKind, because PictureFormatOf uses the kind as an
// index. Each reader's name appears twice: the type of the field picks the overload.
constexpr std::array<TPictureFormat, 2> Formats = {{
    {TPictureKind::Bmp, ".BMP", LoadBMP, LoadBMP, CheckBMPHeader, BMPHeaderBytes},
    {TPictureKind::Pcx, ".PCX", LoadPCX, LoadPCX, CheckPCXHeader, PCXHeaderBytes},
}};

}  // namespace

const char* PictureResultText(TPictureResult result) {
  switch (result) {
    case prDecoded:
      return "decoded";
    case prMalformed:
      return "the picture is damaged";
    case prCannotOpen:
      return "the file cannot be opened";
    case prReadError:
      return "the file ends before the picture does, or cannot be read";
    case prUnsupported:
      return "not a picture of this kind or a variant that is not read";
  }
  // Reached only by a value that is none of the enumerators.
  return "the picture cannot be read";
}

std::span<const TPictureFormat> PictureFormats() {
  return Formats;
}

const TPictureFormat& PictureFormatOf(TPictureKind kind) {
  return Formats[static_cast<std::size_t>(kind)];
}

const TPictureFormat* PictureFormatForFileName(std::string_view fileName) {
  for (const TPictureFormat& format : Formats) {
    const std::size_t length = format.extension.size();
    // The length is tested first, since the subtraction would wrap around for a name shorter than
    // the extension.
    if (fileName.size() >= length &&
        UpperCaseAscii(fileName.substr(fileName.size() - length)) == format.extension) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace tarvex
