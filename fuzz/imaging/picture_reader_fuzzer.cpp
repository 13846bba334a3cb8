// Decodes fuzzed bytes as a picture file of one format (TARVEX_FUZZ_FORMAT, a TPictureKind) and
// reads every row of the raster it leaves. The check of the header alone must refuse what the
// reader refuses for its header, with the same answer.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_rows.h"
#include "support/file_io.h"

namespace {

std::string ScratchFile() {
  return tarvex::fuzzing::ScratchFolder() + "/picture";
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
