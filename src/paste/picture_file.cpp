#include "paste/picture_file.h"

#include <QImageReader>
#include <QString>
#include <array>
#include <cstdint>
#include <fstream>

#include "platform/platform.h"

namespace tarvex {

namespace {

constexpr std::array<unsigned char, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Sets the picture library's allocation limit for the life of one read.
class TAllocationLimit {
 public:
  explicit TAllocationLimit(int mib) : previous_(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(mib);
  }
  TAllocationLimit(const TAllocationLimit&) = delete;
  TAllocationLimit& operator=(const TAllocationLimit&) = delete;
  ~TAllocationLimit() { QImageReader::setAllocationLimit(previous_); }

 private:
  int previous_;
};

}  // namespace

std::string PngChunkOverrun(const std::string& fileName) {
  std::ifstream in(platform::Utf8Path(fileName), std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::int64_t size = in.tellg();
  in.seekg(0);
  std::array<unsigned char, 8> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), 8) || bytes != PngSignature) return {};
  std::int64_t at = 8;
  // Each chunk: its length, its type, the data and a CRC of 4 bytes.
  while (at + 8 <= size && in.read(reinterpret_cast<char*>(bytes.data()), 8)) {
    const std::int64_t length = BigEndian32(bytes.data());
    const std::string type(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
    if (at + 12 + length > size) {
      return "its " + type + " chunk at offset " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes, more than the file holds";
    }
    if (type == "IEND") break;
    at += 12 + length;
    in.seekg(at);
  }
  return {};
}

TPictureFile ReadPastePicture(const std::string& fileName) {
  TPictureFile result;
  if (const std::string overrun = PngChunkOverrun(fileName); !overrun.empty()) {
    result.error = "the PNG is damaged: " + overrun;
    return result;
  }
  const TAllocationLimit limit(PastePictureLimitMiB);
  QImageReader reader(QString::fromLocal8Bit(fileName.c_str()));
  // Whatever its format, the paste turns the picture into 32-bit pixels.
  const QSize size = reader.size();
  if (size.isValid() &&
      std::int64_t{size.width()} * size.height() * 4 > std::int64_t{PastePictureLimitMiB} << 20) {
    result.error = "the picture is " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()) + " pixels; a paste reads at most " +
                   std::to_string(PastePictureLimitMiB) + " MB of them";
    return result;
  }
  result.picture = reader.read();
  if (result.picture.isNull()) result.error = reader.errorString().toLocal8Bit().toStdString();
  return result;
}

}  // namespace tarvex
