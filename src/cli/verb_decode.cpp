/*
 * Converts a picture to PNG in three stages: choose the format, decode to a raster, then encode
 * and write. The format comes from an option or else from the file name, and its read function
 * fills the raster; standard input first goes through a working file, because the readers take
 * paths. Each stage returns its own exit status on failure, so a later one runs only when those
 * before it succeeded. The description is printed last, once the PNG is written.
 */
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

#include "archive/var_const.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_png.h"
#include "support/file_io.h"
#include "support/safe_file_writer.h"
#include "support/stream_error.h"

namespace tarvex::cli {

namespace {

// Not a reader's result: the picture was decoded but OUT.png could not be written.
constexpr int OutputFailed = 4;
// The reader's prCannotOpen, and standard input that cannot be read: apart from the usage
// error's 2.
constexpr int InputCannotBeOpened = 6;

// The most "decode -" takes: the largest raster the readers make, and room for headers and a
// palette.
constexpr std::size_t MaxInputBytes = static_cast<std::size_t>(TUniDIB::MaxPixelBytes) + (1 << 20);

// The option that names a format: "--bmp" for ".BMP".
std::string OptionOf(const TPictureFormat& format) {
  std::string option = "--";
  // Skips the leading dot, so an extension must not be empty: substr(1) would throw.
  for (const char c : format.extension.substr(1)) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return option;
}

int RunDecode(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(DecodeVerb);
  std::string input;
  std::string output;
  parser.app.add_option("FILE", input)->required();
  parser.app.add_option("-o", output)->required();
  TOverwriteFlags overwrite;
  AddOverwriteOptions(parser.app, overwrite);
  const auto formats = PictureFormats();
  // One slot per format, in the order of formats. The callbacks refer to this vector while
  // parsing, so it has to live until Parse returns; each captures i by value, as the loop variable
  // changes and is gone by then.
  std::vector<char> chosen(formats.size(), 0);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    parser.app.add_flag_function(
        OptionOf(formats[i]), [&chosen, i](std::int64_t) { chosen[i] = 1; }, "");
  }
  if (auto status = parser.Parse(args, err)) return *status;
  const TPictureFormat* format = nullptr;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (!chosen[i]) continue;
    // A second chosen slot means two different formats were asked for.
    if (format != nullptr) return UsageError(DecodeVerb, err, "give --bmp or --pcx, not both");
    format = &formats[i];
  }
  const bool fromInput = input == "-";
  if (format == nullptr && fromInput) {
    return UsageError(DecodeVerb, err,
                      "standard input has no name to tell its format by: give --bmp or --pcx");
  }
  // Reached with no format only when neither option was given, so an option wins over the
  // extension: a.pcx with --bmp is read as BMP.
  if (format == nullptr) format = PictureFormatForFileName(input);
  if (format == nullptr) {
    return UsageError(DecodeVerb, err,
                      "cannot tell the format of " + input + ": give --bmp or --pcx");
  }
  const bool toOutput = output == "-";

  std::error_code ignored;
  // Compares the files and not the spelling, so a.bmp and ./a.bmp count as the same. When OUT.png
  // does not exist yet, the call reports an error and returns false, which is the ordinary case
  // and why the error is ignored. It has to come before the write, as --force would replace the
  // source.
  if (!toOutput && std::filesystem::equivalent(input, output, ignored)) {
    return UsageError(DecodeVerb, err, "OUT.png would replace the picture itself");
  }

  std::unique_ptr<TUniDIB> raster;
  TPictureResult result = prCannotOpen;
  if (fromInput) {
    // The readers read files: the picture goes through the working file, which is private.
    TVarConst state;
    if (!ReadAllInput(StandardInput(), state.EntryBuffer, MaxInputBytes)) {
      err << "tarvex decode: standard input cannot be read, or holds more than " << MaxInputBytes
          << " bytes, more than any picture the readers take\n";
      return InputCannotBeOpened;
    }
    try {
      // Set up before the write, so that the working file is also removed when writing or reading
      // throws. It goes at the end of this block, after the reader has filled the raster.
      TRemoveFileOnExit removeWorkFile(state.WorkFile);
      WritePrivateFile(state.WorkFile, state.EntryBuffer);
      result = format->read(state.WorkFile, raster);
    } catch (const StreamError& failure) {
      err << "tarvex decode: " << failure.what() << '\n';
      return InputCannotBeOpened;
    }
    // From here on input serves only as the name shown in messages.
    input = "standard input";
  } else {
    result = format->read(input, raster);
  }
  if (result != prDecoded) {
    // Other results pass through as their own numbers. The message prints the mapped status, so
    // that it agrees with the exit status.
    const int status = result == prCannotOpen ? InputCannotBeOpened : int(result);
    err << "tarvex decode: " << input << ": " << PictureResultText(result) << " (result " << status
        << ")\n";
    return status;
  }
  // The whole PNG is made in memory before the output is touched, so a failed encoding leaves an
  // existing OUT.png as it was.
  std::vector<std::uint8_t> png;
  if (!EncodeRasterPng(*raster, png)) {
    err << "tarvex decode: cannot encode the picture as PNG\n";
    return OutputFailed;
  }
  if (toOutput) {
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Without the flush, bytes could still sit in the buffer and a full disk would go unnoticed
    // until after success was returned.
    if (!out.flush()) {
      err << "tarvex decode: cannot write the output\n";
      return OutputFailed;
    }
  } else {
    try {
      WriteWholeFile(output, png, overwrite.Existing());
    } catch (const TFileExists&) {
      TellKept("decode", overwrite, output, err);
      // KeptStatus does not fit here: its 1 and 3 already stand for reader results in this verb. A
      // file kept with -n counts as success, and a refusal as output that could not be written.
      return overwrite.Rule() == TOverwrite::Skip ? 0 : OutputFailed;
    } catch (const StreamError& failure) {
      err << "tarvex decode: " << failure.what() << '\n';
      return OutputFailed;
    }
  }
  // The PNG's own description is data unless the PNG itself is.
  std::ostream& about = Told(toOutput ? err : out);
  // A paletted picture might read "a.pcx: 640 x 480, 8 bits per pixel, 256 colours"; without a
  // palette the part about colours is left out.
  about << input << ": " << raster->Width() << " x " << raster->Height() << ", "
        << raster->BitCount() << " bits per pixel";
  if (raster->HasPalette()) about << ", " << raster->NumColors() << " colours";
  about << '\n';
  return 0;
}

}  // namespace

const TVerb DecodeVerb{
    "decode",
    "decode FILE [--bmp|--pcx] -o OUT.png [--force | -n]\n"
    "decode - (--bmp|--pcx) -o OUT.png [--force | -n]\n"
    "  Reads a BMP or PCX picture (by its extension unless --bmp or --pcx says) and writes it as\n"
    "  a PNG: an indexed PNG with the picture's own palette when it has one, 8-bit RGB\n"
    "  otherwise. FILE - reads the picture from standard input, at most 257 MiB, and then\n"
    "  --bmp or --pcx must say its format. With -o - the PNG goes to standard output and its\n"
    "  description to standard error. An existing OUT.png is replaced only with --force; -n\n"
    "  (--no-clobber) keeps it and says so; without either it is kept and named with the\n"
    "  options. Unlike the other verbs, decode exits with the reader's result: 0 decoded (also\n"
    "  when -n kept OUT.png), 1 damaged, 3 ends early or unreadable, 5 not a picture of this\n"
    "  kind, 6 cannot be opened (or standard input cannot be read or is longer); 4 when OUT.png\n"
    "  cannot be written or was kept without -n; 2 for a usage error.\n",
    RunDecode};

}  // namespace tarvex::cli
