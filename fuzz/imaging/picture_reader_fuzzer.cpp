// Decodes fuzzed bytes as a picture file of one format (TARVEX_FUZZ_FORMAT, a TPictureKind) and
// reads every row of the raster it leaves. The check of the header alone must refuse what the
// reader refuses for its header, with the same answer. The same bytes read in place as a stretch
// of a larger file (as the viewer reads an archive's entry), into pixel memory kept from input to
// input, must give the same answer and the same raster.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_memory.h"
#include "imaging/raster_rows.h"
#include "platform/platform.h"
#include "support/file_io.h"

namespace {

std::string ScratchFile() {
  return tarvex::fuzzing::ScratchFolder() + "/picture";
}

// The bytes between others, as an entry lies between other entries of an archive.
constexpr std::uint8_t Before[] = {'B', 'M', 0xFF, 0x0A, 0xC5};
constexpr std::uint8_t After[] = {0xC1, 0x0C, 0xFF, 0xFF, 0x00, 0x42};

void CheckStretchReadsTheSame(const std::uint8_t* data, std::size_t size,
                              const tarvex::TPictureFormat& format, tarvex::TPictureResult result,
                              const tarvex::TUniDIB* raster) {
  static const auto memory = std::make_shared<tarvex::TRasterMemory>();
  std::vector<std::uint8_t> framed(std::begin(Before), std::end(Before));
  framed.insert(framed.end(), data, data + size);
  framed.insert(framed.end(), std::begin(After), std::end(After));
  const std::string path = tarvex::fuzzing::ScratchFolder() + "/framed";
  tarvex::WriteWholeFile(path, framed);
  tarvex::platform::TFile held =
      tarvex::platform::OpenFile(tarvex::platform::Utf8Path(path), tarvex::platform::ReadOnly);
  if (!held.IsOpen()) std::abort();
  std::unique_ptr<tarvex::TUniDIB> inPlace;
  const tarvex::TPictureResult again =
      format.readStretch({&held, sizeof Before, size}, inPlace, memory);
  if (again != result || (inPlace != nullptr) != (raster != nullptr)) std::abort();
  if (result == tarvex::prDecoded &&
      (inPlace->Width() != raster->Width() || inPlace->Height() != raster->Height() ||
       inPlace->BitCount() != raster->BitCount() ||
       std::memcmp(inPlace->Pixels(), raster->Pixels(), raster->PixelBytes()) != 0)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchFile();
  tarvex::WriteWholeFile(path, {data, size});
  std::unique_ptr<tarvex::TUniDIB> raster;
  const tarvex::TPictureFormat& format =
      tarvex::PictureFormatOf(tarvex::TPictureKind::TARVEX_FUZZ_FORMAT);
  const tarvex::TPictureResult result = format.read(path, raster);
  const tarvex::TPictureResult headerResult =
      format.checkHeader({data, std::min(size, format.headerBytes)}, std::int64_t(size));
  if (headerResult != tarvex::prDecoded && headerResult != result) std::abort();
  if ((result == tarvex::prDecoded || result == tarvex::prReadError) != (raster != nullptr)) {
    std::abort();
  }
  CheckStretchReadsTheSame(data, size, format, result, raster.get());
  if (raster && raster->Width() <= (1 << 18)) {
    std::vector<std::uint8_t> rgb(std::size_t(raster->Width()) * 3);
    unsigned sum = 0;
    // Enough rows to meet every decoded byte of a small input, without crawling a large blank
    // raster.
    const std::int32_t rows =
        std::min<std::int32_t>(raster->Height(), std::max(1, (1 << 18) / raster->Width()));
    for (std::int32_t y = 0; y < rows; ++y) {
      tarvex::RowRgb(*raster, y, rgb.data());
      sum += rgb[0];
    }
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  }
  return 0;
}
