#include "testsupport/archive_files.h"

#include <stdexcept>

#include "testsupport/temp_dir.h"

namespace tarvex::testing {

void WriteArchive(const std::string& path, const std::vector<TNewEntry>& entries) {
  WriteFileBytes(path, BuildWarArchive(entries));
}

std::vector<std::uint8_t> RawRecord(const std::string& name, std::int32_t size,
                                    std::int32_t offset, std::uint16_t textFlag) {
  TWarDirEntry record;
  record.SetName(name);
  record.Size = size;
  record.Offset = offset;
  record.TextFlag = textFlag;
  const auto bytes = record.ToBytes();
  return {bytes.begin(), bytes.end()};
}

TWarDirEntry RecordInFile(const std::string& path, int index) {
  const auto bytes = ReadFileBytes(path);
  const std::size_t at = static_cast<std::size_t>(index) * WarRecordSize;
  if (at + WarRecordSize > bytes.size()) throw std::runtime_error("no such record in file");
  return TWarDirEntry::FromBytes(bytes.data() + at);
}

}  // namespace tarvex::testing
