// The paste's picture work on a 1920 x 1080 photograph-like picture (quantize, map, write the
// 8-bit BMP) beside ImageMagick's octree quantizer doing the same without dithering:
//   convert IN -dither None -colors 236 OUT.bmp
// twice: in this process beside a whole convert process, and as whole processes on both sides,
// `tarvex paste` reading the same picture file and writing the BMP into an archive's entry
// through the journal with its syncs (GNU time takes every side's peak the same way). Each
// reports the PSNR of its result against the picture.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "child_run.h"
#include "colour/bmp_writer.h"
#include "paste/picture_reduction.h"
#include "samples/sample_pictures.h"
#include "support/file_io.h"

extern char** environ;

namespace {

const QImage& Picture() {
  static const QImage picture = tarvex::PhotoLikePicture(1920, 1080, 7);
  return picture;
}

std::filesystem::path Folder() {
  static const std::filesystem::path folder = tarvex::bench::MakeBenchFolder();
  return folder;
}

// The ImageMagick program: Debian's own, else whatever "convert" the PATH finds.
std::string ConvertProgram() {
  for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return "convert";
}

bool RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_TarvexPaste(benchmark::State& state) {
  const QImage& picture = Picture();
  const std::string out = (Folder() / "tarvex.bmp").string();
  for (auto _ : state) {
    const tarvex::TIndexedPicture reduced = tarvex::ReduceToOptimizedPalette(picture);
    tarvex::WriteWholeFile(out, tarvex::EncodeBmp8(reduced));
  }
  const QImage written(QString::fromStdString(out));
  state.counters["PSNR_dB"] = tarvex::PeakSignalToNoise(picture, written);
  state.counters["colors"] = static_cast<double>(written.colorCount());
}
BENCHMARK(BM_TarvexPaste)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvert(benchmark::State& state) {
  const QImage& picture = Picture();
  const std::string in = (Folder() / "picture.ppm").string();
  const std::string out = (Folder() / "magick.bmp").string();
  if (!picture.save(QString::fromStdString(in), "PPM")) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  const std::vector<std::string> command = {ConvertProgram(), in,    "-dither", "None",
                                            "-colors",        "236", out};
  if (!RunProgram(command)) {
    state.SkipWithError("ImageMagick's convert is not there (Debian package imagemagick)");
    return;
  }
  for (auto _ : state) {
    if (!RunProgram(command)) {
      state.SkipWithError("convert failed");
      return;
    }
  }
  const QImage written(QString::fromStdString(out));
  state.counters["PSNR_dB"] = tarvex::PeakSignalToNoise(picture, written);
  state.counters["colors"] = static_cast<double>(written.colorCount());
}
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both sides as whole processes, in turn in each repetition.
void BM_WholeProcesses(benchmark::State& state) {
  const QImage& picture = Picture();
  const std::string folder = Folder().string();
  const std::string in = folder + "/picture.ppm";
  const std::string pristine = folder + "/WARPRIST.DIR";
  const std::string archive = folder + "/WARPASTE.DIR";
  const std::string out = folder + "/magick.bmp";
  if (!picture.save(QString::fromStdString(in), "PPM")) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  // The entry is an 8-bit BMP of the picture's size, so the paste stretches nothing.
  tarvex::WriteWholeFile(
      pristine,
      tarvex::BuildWarArchive(
          {{"PHOTO.BMP", tarvex::EncodeBmp8(tarvex::ReduceToOptimizedPalette(picture))}}));
  double ours = 0;
  double magick = 0;
  for (auto _ : state) {
    std::filesystem::copy_file(pristine, archive,
                               std::filesystem::copy_options::overwrite_existing);
    const tarvex::bench::TChildRun paste =
        tarvex::bench::RunChild({TARVEX_CLI, "paste", archive, "0", in, "--yes"}, folder);
    const tarvex::bench::TChildRun convert = tarvex::bench::RunChild(
        {ConvertProgram(), in, "-dither", "None", "-colors", "236", out}, folder);
    if (!paste.ok || !convert.ok) {
      state.SkipWithError("a paste failed, or convert or /usr/bin/time is not installed");
      return;
    }
    state.SetIterationTime(paste.seconds);
    ours += paste.seconds;
    magick += convert.seconds;
    state.counters["ours_peak_MiB"] = paste.peakMiB;
    state.counters["convert_peak_MiB"] = convert.peakMiB;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / runs;
  state.counters["convert_ms"] = 1000 * magick / runs;
  state.counters["ratio_vs_convert"] = ours / magick;
}
BENCHMARK(BM_WholeProcesses)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
