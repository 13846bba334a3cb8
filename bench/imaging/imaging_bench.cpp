// Our picture readers side by side with SDL2_image, Qt's QImageReader and stb_image on the same
// 4096 x 4096 game-like pictures, read from files in the page cache, and a memcpy of the raster's
// bytes as the limit. Throughput is counted in bytes of our raster per second for every row.
// "tarvex" ends at our raster, as stb_image ends at its pixel array; "tarvex_drawable" ends, as
// SDL2_image and QImageReader do, at a picture that can be drawn (the viewer's: the raster's own
// rows for 8 and 24 bits, a converted copy otherwise). The memcpy limit is taken warm (both
// buffers in use before, the data in the cache) and cold (fresh pages, mapped the way the raster's
// are, that fault in as they are written; the data pushed out of the cache first).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_pictures.h"
#include "imaging/bmp_reader.h"
#include "imaging/ost_pcx.h"
#include "imaging/raster_qimage.h"

namespace tarvex::bench {

namespace {

constexpr int Size = 4096;

struct TInput {
  std::string path;
  bool pcx;
  std::size_t rasterBytes;
};

class TInputs {
 public:
  TInputs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const TBytes art256 = GameArt(Size, 256);
    const TBytes art16 = GameArt(Size, 16);
    Add("bmp8", EncodeBmp8(art256, Size, false), false);
    Add("bmp_rle8", EncodeBmp8(art256, Size, true), false);
    Add("bmp_rle4", EncodeBmp4Rle(art16, Size), false);
    Add("bmp24", EncodeBmp24(art256, Size), false);
    Add("pcx8", EncodePcx8(art256, Size), true);
    Add("pcx24", EncodePcx24(art256, Size), true);
    Add("pcx_ega", EncodePcxEga(art16, Size), true);
  }
  ~TInputs() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const TInput& operator[](const std::string& name) const { return inputs_.at(name); }

 private:
  void Add(const std::string& name, const TBytes& bytes, bool pcx) {
    const std::string path = folder_ + "/" + name + (pcx ? ".pcx" : ".bmp");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::unique_ptr<TUniDIB> raster;
    const std::uint8_t result = pcx ? LoadPCX(path, raster) : LoadBMP(path, raster);
    if (result != 0) throw std::runtime_error(name + " does not decode");
    inputs_[name] = {path, pcx, raster->PixelBytes()};
    std::fprintf(stderr, "%-9s %9zu file bytes, %9zu raster bytes\n", name.c_str(), bytes.size(),
                 raster->PixelBytes());
  }

  std::string folder_;
  std::map<std::string, TInput> inputs_;
};

const TInputs& Inputs() {
  static const TInputs inputs;
  return inputs;
}

void Count(benchmark::State& state, const TInput& input) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input.rasterBytes));
}

void Ours(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  for (auto _ : state) {
    std::unique_ptr<TUniDIB> raster;
    const std::uint8_t result =
        input.pcx ? LoadPCX(input.path, raster) : LoadBMP(input.path, raster);
    if (result != 0) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(raster->Pixels());
  }
  Count(state, input);
}

void OursDrawable(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  for (auto _ : state) {
    std::unique_ptr<TUniDIB> raster;
    const std::uint8_t result =
        input.pcx ? LoadPCX(input.path, raster) : LoadBMP(input.path, raster);
    if (result != 0) {
      state.SkipWithError("decoding failed");
      break;
    }
    std::shared_ptr<const TUniDIB> shared = std::move(raster);
    QImage image = RasterRowsAsQImage(shared);
    if (image.isNull()) image = RasterToQImage(*shared);
    benchmark::DoNotOptimize(image.constBits());
  }
  Count(state, input);
}

void Sdl(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  for (auto _ : state) {
    SDL_RWops* file = SDL_RWFromFile(input.path.c_str(), "rb");
    SDL_Surface* surface = IMG_LoadTyped_RW(file, 1, input.pcx ? "PCX" : "BMP");
    if (surface == nullptr) {
      state.SkipWithError(IMG_GetError());
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  Count(state, input);
}

void Qt(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  const QString path = QString::fromStdString(input.path);
  for (auto _ : state) {
    QImageReader reader(path, "bmp");
    const QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("QImageReader failed");
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  Count(state, input);
}

void Stb(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(input.path.c_str(), &width, &height, &channels, 0);
    if (pixels == nullptr) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  Count(state, input);
}

void Memcpy(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  std::vector<std::uint8_t> from(input.rasterBytes, 1), to(input.rasterBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  Count(state, input);
}

void MemcpyCold(benchmark::State& state, const std::string& name) {
  const TInput& input = Inputs()[name];
  std::vector<std::uint8_t> from(input.rasterBytes, 1);
  // Twice the last-level cache of most machines.
  std::vector<std::uint8_t> evict(std::size_t{64} << 20);
  std::uint8_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(evict.data(), ++turn, evict.size());
    benchmark::ClobberMemory();
    void* fresh = ::mmap(nullptr, input.rasterBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    // The pages the raster's pixel memory gets.
    ::madvise(fresh, input.rasterBytes, MADV_HUGEPAGE);
    state.ResumeTiming();
    std::memcpy(fresh, from.data(), from.size());
    benchmark::DoNotOptimize(fresh);
    benchmark::ClobberMemory();
    state.PauseTiming();
    ::munmap(fresh, input.rasterBytes);
    state.ResumeTiming();
  }
  Count(state, input);
}

void Register(const std::string& name, bool qt, bool stb) {
  const std::string prefix = name + "/";
  benchmark::RegisterBenchmark((prefix + "tarvex").c_str(), Ours, name)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "tarvex_drawable").c_str(), OursDrawable, name)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "SDL2_image").c_str(), Sdl, name)
      ->Unit(benchmark::kMillisecond);
  if (qt)
    benchmark::RegisterBenchmark((prefix + "QImageReader").c_str(), Qt, name)
        ->Unit(benchmark::kMillisecond);
  if (stb)
    benchmark::RegisterBenchmark((prefix + "stb_image").c_str(), Stb, name)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "memcpy_warm").c_str(), Memcpy, name)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "memcpy_cold").c_str(), MemcpyCold, name)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

}  // namespace tarvex::bench

int main(int argc, char** argv) {
  using tarvex::bench::Register;
  // Large pictures are what the benchmark is about; Qt's own limit would refuse 24-bit ones.
  QImageReader::setAllocationLimit(0);
  Register("bmp8", true, true);
  Register("bmp_rle8", true, false);
  Register("bmp_rle4", true, false);
  Register("bmp24", true, true);
  Register("pcx8", false, false);
  Register("pcx24", false, false);
  Register("pcx_ega", false, false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvex::bench::Inputs();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
