#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/verbs.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_png.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex::cli {

namespace {

// Not a reader's result: the picture was decoded but OUT.png could not be written.
constexpr int OutputFailed = 4;

// The option that names a format: "--bmp" for ".BMP".
std::string OptionOf(const TPictureFormat& format) {
  std::string option = "--";
  for (const char c : format.extension.substr(1)) {
    option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return option;
}

const TPictureFormat* FormatOfOption(const std::string& arg) {
  for (const TPictureFormat& format : PictureFormats()) {
    if (arg == OptionOf(format)) return &format;
  }
  return nullptr;
}

int RunDecode(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::string input;
  std::string output;
  const TPictureFormat* format = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 == args.size()) return UsageError(DecodeVerb, err, "-o needs a file name");
      output = args[++i];
    } else if (const TPictureFormat* chosen = FormatOfOption(args[i])) {
      if (format != nullptr && format != chosen) {
        return UsageError(DecodeVerb, err, "give --bmp or --pcx, not both");
      }
      format = chosen;
    } else if (input.empty()) {
      input = args[i];
    } else {
      return UsageError(DecodeVerb, err, "unexpected argument " + args[i]);
    }
  }
  if (input.empty() || output.empty())
    return UsageError(DecodeVerb, err, "expected FILE -o OUT.png");
  if (format == nullptr) format = PictureFormatForFileName(input);
  if (format == nullptr) {
    return UsageError(DecodeVerb, err,
                      "cannot tell the format of " + input + ": give --bmp or --pcx");
  }

  std::error_code ignored;
  if (std::filesystem::equivalent(input, output, ignored)) {
    return UsageError(DecodeVerb, err, "OUT.png would replace the picture itself");
  }

  std::unique_ptr<TUniDIB> raster;
  const TPictureResult result = format->read(input, raster);
  if (result != prDecoded) {
    err << "tarvex decode: " << input << ": " << PictureResultText(result) << " (result "
        << int(result) << ")\n";
    return result;
  }
  std::vector<std::uint8_t> png;
  if (!EncodeRasterPng(*raster, png)) {
    err << "tarvex decode: cannot encode the picture as PNG\n";
    return OutputFailed;
  }
  try {
    WriteWholeFile(output, png);
  } catch (const StreamError& failure) {
    err << "tarvex decode: " << failure.what() << '\n';
    return OutputFailed;
  }
  out << input << ": " << raster->Width() << " x " << raster->Height() << ", " << raster->BitCount()
      << " bits per pixel";
  if (raster->HasPalette()) out << ", " << raster->NumColors() << " colours";
  out << '\n';
  return 0;
}

}  // namespace

const TVerb DecodeVerb{
    "decode",
    "decode FILE [--bmp|--pcx] -o OUT.png\n"
    "  Reads a BMP or PCX picture (by its extension unless --bmp or --pcx says) and writes it as\n"
    "  a PNG: an indexed PNG with the picture's own palette when it has one, 8-bit RGB\n"
    "  otherwise. Exits with the reader's result: 0 decoded, 1 damaged, 2 cannot be opened,\n"
    "  3 ends early or unreadable, 5 not a picture of this kind; 4 when OUT.png cannot be\n"
    "  written.\n",
    RunDecode};

}  // namespace tarvex::cli
