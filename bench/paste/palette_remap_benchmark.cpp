// A picture mapped onto a palette that is kept, ours beside ImageMagick's remap:
//   convert IN +dither -remap PAL.bmp BMP3:OUT
//   convert IN -dither FloydSteinberg -remap PAL.bmp BMP3:OUT
// on the test suite's true-colour picture (bmpsuite g/rgb24.bmp) onto the palettes of its
// 8-bit and 4-bit versions (g/pal8.bmp, g/pal4.bmp), and on a 1920 x 1080 photograph-like
// picture onto the palette of another such picture (as a game's palette, made for other pictures)
// and onto g/pal8.bmp's. PAL.bmp holds each palette colour once as a pixel, since -remap takes the
// colours a picture shows, not its table.
//
// Both sides run as whole processes, in turn in each iteration, timed by GNU time from start to
// exit: ours is `tarvex paste ARCHIVE 0 IN --keep-palette [--dither] --yes`, which starts the tool
// and its helper, reads the picture file and the entry, maps the picture and writes it into the
// entry through the journal with its syncs; convert's ends when its BMP is written (no sync). The
// entry is an 8-bit BMP of the picture's size with the palette, so the paste stretches nothing.
// Each reports the PSNR of its result against the picture, the mean time of each side and their
// ratio, and the fastest run of each and theirs. BM_RemapInProcess times the mapping and the BMP's
// encoding alone, on the same pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/war_dir_entry.h"
#include "child_run.h"
#include "colour/bmp_palette.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "samples/sample_pictures.h"
#include "support/file_io.h"

namespace {

std::filesystem::path Folder() {
  static const std::filesystem::path folder = tarvex::bench::MakeBenchFolder();
  return folder;
}

std::string ConvertProgram() {
  for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return "convert";
}

std::string Fixture(const char* name) {
  return std::string(TARVEX_SHARED_FIXTURES) + "/bmpsuite/g/" + name;
}

std::optional<tarvex::TBmpPalette> FixturePalette(const char* name) {
  std::vector<std::uint8_t> bytes;
  tarvex::ReadWholeFile(Fixture(name), bytes);
  return tarvex::BmpPaletteOf(bytes);
}

struct TCase {
  std::string name;
  QImage picture;
  std::string pictureFile;  // the picture as both sides read it
  std::optional<tarvex::TBmpPalette> palette;
};

// The cases by number: 0 and 1 the suite's picture, 2 and 3 the photograph-like one.
TCase CaseOf(std::int64_t number) {
  TCase c;
  if (number <= 1) {
    c.pictureFile = Fixture("rgb24.bmp");
    c.picture = QImage(QString::fromStdString(c.pictureFile));
    c.palette = FixturePalette(number == 0 ? "pal8.bmp" : "pal4.bmp");
    c.name = number == 0 ? "rgb24_onto_pal8" : "rgb24_onto_pal4";
    return c;
  }
  c.picture = tarvex::PhotoLikePicture(1920, 1080, 7);
  c.pictureFile = (Folder() / "photo.ppm").string();
  if (!std::filesystem::exists(c.pictureFile))
    c.picture.save(QString::fromStdString(c.pictureFile), "PPM");
  if (number == 2) {
    const tarvex::TIndexedPicture other =
        tarvex::ReduceToOptimizedPalette(tarvex::PhotoLikePicture(640, 480, 3));
    tarvex::TBmpPalette palette;
    for (const tarvex::TRgb& colour : other.palette) {
      palette.colours.push_back(colour);
      palette.bytes.insert(palette.bytes.end(), {colour.blue, colour.green, colour.red, 0});
    }
    c.palette = palette;
    c.name = "photo_onto_other_photos_palette";
  } else {
    c.palette = FixturePalette("pal8.bmp");
    c.name = "photo_onto_pal8";
  }
  return c;
}

// Each palette colour once, as the pixels of one row.
std::vector<std::uint8_t> PaletteSwatches(const tarvex::TBmpPalette& palette) {
  const auto count = static_cast<std::int32_t>(palette.colours.size());
  std::vector<std::uint8_t> pixels;
  for (std::int32_t i = 0; i < count; ++i) pixels.push_back(static_cast<std::uint8_t>(i));
  return tarvex::EncodeBmp8(count, 1, pixels, palette.bytes);
}

void BM_KeepPaletteWholeProcesses(benchmark::State& state) {
  const TCase c = CaseOf(state.range(0));
  const bool dither = state.range(1) != 0;
  state.SetLabel(c.name + (dither ? " dithered" : " nearest"));
  if (c.picture.isNull() || !c.palette) {
    state.SkipWithError("the fixtures are not there");
    return;
  }
  if (ConvertProgram() == "convert" && std::system("command -v convert >/dev/null 2>&1") != 0) {
    state.SkipWithError(
        "ImageMagick's convert is not there (Debian package imagemagick): "
        "no comparison");
    return;
  }
  const std::string folder = Folder().string();
  const std::string pristine = folder + "/WARPRIST.DIR";
  const std::string archive = folder + "/WARREMAP.DIR";
  const std::string paletteFile = folder + "/palette.bmp";
  const std::string out = folder + "/magick.bmp";
  const auto width = c.picture.width();
  const auto height = c.picture.height();
  tarvex::WriteWholeFile(
      pristine, tarvex::BuildWarArchive(
                    {{"PHOTO.BMP",
                      tarvex::EncodeBmp8(width, height,
                                         std::vector<std::uint8_t>(std::size_t(width) * height, 0),
                                         c.palette->bytes)}}));
  tarvex::WriteWholeFile(paletteFile, PaletteSwatches(*c.palette));
  std::vector<std::string> paste = {TARVEX_CLI,    "paste",          archive, "0",
                                    c.pictureFile, "--keep-palette", "--yes"};
  if (dither) paste.push_back("--dither");
  // ImageMagick applies a setting to the operators after it: a dither setting after -remap would
  // leave the remap to its default (Riemersma dithering), so the setting comes first.
  const std::vector<std::string> convert = {ConvertProgram(),
                                            c.pictureFile,
                                            dither ? "-dither" : "+dither",
                                            dither ? "FloydSteinberg" : "",
                                            "-remap",
                                            paletteFile,
                                            "BMP3:" + out};
  std::vector<std::string> convertArgs;
  for (const std::string& a : convert) {
    if (!a.empty()) convertArgs.push_back(a);
  }
  double ours = 0;
  double magick = 0;
  double oursBest = 1e9;
  double magickBest = 1e9;
  for (auto _ : state) {
    std::filesystem::copy_file(pristine, archive,
                               std::filesystem::copy_options::overwrite_existing);
    const tarvex::bench::TChildRun oursRun = tarvex::bench::RunChild(paste, folder);
    const tarvex::bench::TChildRun theirs = tarvex::bench::RunChild(convertArgs, folder);
    if (!oursRun.ok || !theirs.ok) {
      state.SkipWithError("a paste failed, or convert or /usr/bin/time is not installed");
      return;
    }
    state.SetIterationTime(oursRun.seconds);
    ours += oursRun.seconds;
    magick += theirs.seconds;
    oursBest = std::min(oursBest, oursRun.seconds);
    magickBest = std::min(magickBest, theirs.seconds);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / runs;
  state.counters["convert_ms"] = 1000 * magick / runs;
  state.counters["ratio_vs_convert"] = ours / magick;
  // On a busy machine the fastest run of each side is the steadier figure.
  state.counters["ours_best_ms"] = 1000 * oursBest;
  state.counters["convert_best_ms"] = 1000 * magickBest;
  state.counters["best_ratio"] = oursBest / magickBest;

  std::vector<std::uint8_t> bytes;
  tarvex::ReadWholeFile(archive, bytes);
  const tarvex::TWarDirEntry record = tarvex::TWarDirEntry::FromBytes(bytes.data());
  const std::span<const std::uint8_t> entryBytes = std::span<const std::uint8_t>(bytes).subspan(
      std::size_t(record.Offset), std::size_t(record.Size));
  const auto written = tarvex::BmpPaletteOf(entryBytes);
  QImage entry;
  entry.loadFromData(entryBytes.data(), qsizetype(entryBytes.size()), "BMP");
  state.counters["ours_PSNR_dB"] = tarvex::PeakSignalToNoise(c.picture, entry);
  state.counters["convert_PSNR_dB"] =
      tarvex::PeakSignalToNoise(c.picture, QImage(QString::fromStdString(out)));
  state.counters["palette_kept"] = written && written->bytes == c.palette->bytes ? 1 : 0;
}
BENCHMARK(BM_KeepPaletteWholeProcesses)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RemapInProcess(benchmark::State& state) {
  const TCase c = CaseOf(state.range(0));
  const bool dither = state.range(1) != 0;
  state.SetLabel(c.name + (dither ? " dithered" : " nearest"));
  if (c.picture.isNull() || !c.palette) {
    state.SkipWithError("the fixtures are not there");
    return;
  }
  tarvex::TRemappedPicture remapped;
  for (auto _ : state) {
    remapped = tarvex::RemapToBmpPalette(c.picture, *c.palette, dither);
    benchmark::DoNotOptimize(tarvex::EncodeBmp8(remapped.width, remapped.height, remapped.pixels,
                                                remapped.palette.bytes));
  }
  state.counters["PSNR_dB"] =
      tarvex::PeakSignalToNoise(c.picture, tarvex::IndexedToQImage(remapped));
}
BENCHMARK(BM_RemapInProcess)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
  return 0;
}
