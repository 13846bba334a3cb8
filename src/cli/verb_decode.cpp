#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/verbs.h"
#include "imaging/bmp_reader.h"
#include "imaging/ost_pcx.h"
#include "imaging/raster_png.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace tarvex::cli {

namespace {

// Not a reader's result: the picture was decoded but OUT.png could not be written.
constexpr int OutputFailed = 4;

bool HasExtension(const std::string& path, const std::string& extension) {
  if (path.size() < extension.size()) return false;
  return std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

const char* ResultText(std::uint8_t result) {
  switch (result) {
    case 1:
      return "the picture is damaged";
    case 2:
      return "the file cannot be opened";
    case 3:
      return "the file ends before the picture does, or cannot be read";
    case 5:
      return "not a picture of this kind or a variant that is not read";
    default:
      return "the picture cannot be read";
  }
}

int RunDecode(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::string input;
  std::string output;
  enum class TReader { Unset, Bmp, Pcx } reader = TReader::Unset;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 == args.size()) return UsageError(DecodeVerb, err, "-o needs a file name");
      output = args[++i];
    } else if (args[i] == "--bmp" || args[i] == "--pcx") {
      const TReader chosen = args[i] == "--bmp" ? TReader::Bmp : TReader::Pcx;
      if (reader != TReader::Unset && reader != chosen) {
        return UsageError(DecodeVerb, err, "give --bmp or --pcx, not both");
      }
      reader = chosen;
    } else if (input.empty()) {
      input = args[i];
    } else {
      return UsageError(DecodeVerb, err, "unexpected argument " + args[i]);
    }
  }
  if (input.empty() || output.empty())
    return UsageError(DecodeVerb, err, "expected FILE -o OUT.png");
  if (reader == TReader::Unset) {
    if (HasExtension(input, ".bmp")) reader = TReader::Bmp;
    if (HasExtension(input, ".pcx")) reader = TReader::Pcx;
  }
  if (reader == TReader::Unset) {
    return UsageError(DecodeVerb, err,
                      "cannot tell the format of " + input + ": give --bmp or --pcx");
  }

  std::error_code ignored;
  if (std::filesystem::equivalent(input, output, ignored)) {
    return UsageError(DecodeVerb, err, "OUT.png would replace the picture itself");
  }

  std::unique_ptr<TUniDIB> raster;
  const std::uint8_t result =
      reader == TReader::Bmp ? LoadBMP(input, raster) : LoadPCX(input, raster);
  if (result != 0) {
    err << "tarvex decode: " << input << ": " << ResultText(result) << " (result " << int(result)
        << ")\n";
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
