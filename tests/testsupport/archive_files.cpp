/*
 * Puts archives on disk for tests and reads single records or whole files back without going
 * through the program's own open path. Records are made and parsed by TWarDirEntry, and record i
 * is taken to start at i * WarRecordSize. The overloads that take a TVarConst read through its
 * open stream on Windows and otherwise fall back to the plain file readers.
 */
#include "testsupport/archive_files.h"

#include <fstream>
#include <stdexcept>

#include "platform/platform.h"
#include "testsupport/temp_dir.h"

namespace tarvex::testing {

void WriteArchive(const std::string& path, const std::vector<TNewEntry>& entries) {
  WriteFileBytes(path, BuildWarArchive(entries));
}

std::vector<std::uint8_t> RawRecord(const std::string& name, std::int32_t size, std::int32_t offset,
                                    std::uint16_t textFlag) {
  TWarDirEntry record;
  record.SetName(name);
  record.Size = size;
  record.Offset = offset;
  record.TextFlag = textFlag;
  const auto bytes = record.ToBytes();
  return {bytes.begin(), bytes.end()};
}

TWarDirEntry RecordInFile(const std::string& path, int index) {
  std::ifstream in(platform::Utf8Path(path), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(index) * static_cast<std::streamoff>(WarRecordSize));
  std::uint8_t bytes[WarRecordSize];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A file that would not open, a negative index and a record cut short by the end of the file all
  // leave the stream failed, so they end here and not in a half-filled record.
  if (!in) throw std::runtime_error("no such record in file");
  return TWarDirEntry::FromBytes(bytes);
}

std::vector<std::uint8_t> LongDirectoryArchive(std::size_t records) {
  // The + 1 leaves room for the closing record. With 48-byte records, two entries give a table of
  // 144 bytes, E0 at offset 144, E1 at 145 and a file of 146 bytes.
  const std::size_t table = (records + 1) * WarRecordSize;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(table + records);
  for (std::size_t i = 0; i < records; ++i) {
    const auto record =
        RawRecord("E" + std::to_string(i) + ".DAT", 1, static_cast<std::int32_t>(table + i));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  const auto end = RawRecord("", 0x7FFFFFFF, 0x7FFFFFFF);
  bytes.insert(bytes.end(), end.begin(), end.end());
  for (std::size_t i = 0; i < records; ++i)
    bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
  return bytes;
}

}  // namespace tarvex::testing

namespace tarvex::testing {

bool WorkFileExists(const TVarConst& state) {
  return platform::StatusOf(platform::Utf8Path(state.WorkFile), false).kind !=
         platform::TKind::Missing;
}

std::vector<std::uint8_t> ArchiveBytes(const TVarConst& state, const std::string& path) {
#ifdef _WIN32
  // The paths are compared as text, so another spelling of the held file's path goes to the
  // ordinary reader below.
  if (state.WarStream && state.WarStream->Path() == path) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.WarStream->Size()));
    state.WarStream->ReadExactlyAt(0, bytes);
    return bytes;
  }
#else
  (void)state;
#endif
  return ReadFileBytes(path);
}

TWarDirEntry RecordInFile(const TVarConst& state, const std::string& path, int index) {
#ifdef _WIN32
  if (state.WarStream && state.WarStream->Path() == path) {
    std::uint8_t bytes[WarRecordSize];
    state.WarStream->ReadExactlyAt(static_cast<std::int64_t>(index) * WarRecordSize, bytes);
    return TWarDirEntry::FromBytes(bytes);
  }
#else
  (void)state;
#endif
  return RecordInFile(path, index);
}

void RemoveWorkFile(const TVarConst& state) {
  platform::RemoveFile(platform::Utf8Path(state.WorkFile));
}

}  // namespace tarvex::testing
