#include "paste/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "support/file_io.h"
#include "support/stream_error.h"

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

std::string PngChunkOverrun(const platform::TFile& file) {
  const std::optional<std::uint64_t> fileSize = file.Size();
  if (!fileSize) return {};
  const auto size = static_cast<std::int64_t>(*fileSize);
  std::array<unsigned char, 8> bytes{};
  auto readAt = [&](std::int64_t at) {
    return file.ReadAt(bytes.data(), bytes.size(), static_cast<std::uint64_t>(at)) == bytes.size();
  };
  if (!readAt(0) || bytes != PngSignature) return {};
  std::int64_t at = 8;
  // Each chunk: its length, its type, the data and a CRC of 4 bytes.
  while (at + 8 <= size && readAt(at)) {
    const std::int64_t length = BigEndian32(bytes.data());
    const std::string type(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
    if (at + 12 + length > size) {
      return "its " + type + " chunk at offset " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes, more than the file holds";
    }
    if (type == "IEND") break;
    at += 12 + length;
  }
  return {};
}

std::string PngChunkOverrun(const std::string& fileName) {
  try {
    return PngChunkOverrun(OpenRegularFileToRead(fileName));
  } catch (const StreamError&) {
    return {};
  }
}

TPictureFile ReadPastePicture(const std::string& fileName) {
  TPictureFile result;
  // Without waiting for a FIFO, and only a regular file.
  platform::TFile opened;
  try {
    opened = OpenRegularFileToRead(fileName);
  } catch (const StreamError& failure) {
    result.error = failure.Why().empty() ? failure.what() : failure.Why();
    return result;
  }
  if (const std::string overrun = PngChunkOverrun(opened); !overrun.empty()) {
    result.error = "the PNG is damaged: " + overrun;
    return result;
  }
  const TAllocationLimit limit(PastePictureLimitMiB);
  QFile file;
#ifdef _WIN32
  file.setFileName(QString::fromStdWString(platform::Utf8Path(fileName).wstring()));
  const bool open = file.open(QIODevice::ReadOnly);
#else
  // The file checked above, not whatever has its name by now.
  const bool open = file.open(opened.Native(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
#endif
  if (!open) {
    result.error = file.errorString().toLocal8Bit().toStdString();
    return result;
  }
  QImageReader reader(&file);
  // The extension tells formats that their bytes do not (TGA); the bytes decide for the rest.
  reader.setFormat(
      QFileInfo(QString::fromLocal8Bit(fileName.c_str())).suffix().toLower().toLatin1());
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
