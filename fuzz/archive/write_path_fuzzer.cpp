// Replaces one entry of a fuzzed archive with fuzzed bytes through the write path, then reads the
// archive back: the entry holds the new bytes, every other readable entry its old ones (or, for
// an exact twin, the new bytes over its old ones), and no journal is left.
// Input: index (2 bytes), length of the new bytes (2 bytes), the new bytes, then the archive.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

using tarvex::TVarConst;

std::map<std::int32_t, std::vector<std::uint8_t>> ReadableEntries(TVarConst& state) {
  std::map<std::int32_t, std::vector<std::uint8_t>> entries;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    try {
      tarvex::ReadEntry(state, i);
      entries[i] = state.EntryBuffer;
    } catch (const tarvex::StreamError&) {
    }
  }
  return entries;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint16_t rawIndex = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  std::size_t length = static_cast<std::size_t>(data[2] | (data[3] << 8));
  if (length > size - 4) length = size - 4;
  const std::vector<std::uint8_t> bytes(data + 4, data + 4 + length);
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARWRITE.DIR";
  tarvex::WriteWholeFile(path, {data + 4 + length, size - 4 - length});
  tarvex::RemoveFileIfPresent(path + "-journal");

  TVarConst state(folder);
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
  tarvex::TQuietFrontEnd frontEnd(true);
  tarvex::OpenWarDIR(state, frontEnd, path);
  if (state.EntryCount == 0) return 0;
  const auto index = static_cast<std::uint16_t>(rawIndex % state.EntryCount);
  const auto before = ReadableEntries(state);
  const std::vector<std::uint8_t> fileBefore = [&] {
    std::vector<std::uint8_t> file;
    tarvex::ReadWholeFile(path, file);
    return file;
  }();
  const tarvex::TWarDirEntry old = state.WarEntries[index];

  bool written = false;
  try {
    written = tarvex::UpdateWARfromStream(state, frontEnd, index, bytes);
  } catch (const tarvex::StreamError&) {
  }
  Check(!tarvex::FileExists(path + "-journal"));
  if (!written) {
    state.WarStream.reset();
    std::vector<std::uint8_t> file;
    tarvex::ReadWholeFile(path, file);
    Check(file == fileBefore);
    return 0;
  }

  TVarConst reopened(folder);
  state.WarStream.reset();
  tarvex::OpenWarDIR(reopened, frontEnd, path);
  const tarvex::TWarDirEntry now = reopened.WarEntries[index];
  Check(now.Size == static_cast<std::int32_t>(bytes.size()));
  // An emptied entry may keep a negative Offset, which no read accepts.
  if (now.Offset >= 0) {
    tarvex::ReadEntry(reopened, index);
    Check(reopened.EntryBuffer == bytes);
  }
  const bool inPlace = now.Offset == old.Offset;
  for (const auto& [i, oldBytes] : before) {
    if (i == index || i >= reopened.EntryCount) continue;
    // Bytes written right after the directory can move where the directory ends.
    if (!(reopened.WarEntries[static_cast<std::size_t>(i)].Name ==
          state.WarEntries[static_cast<std::size_t>(i)].Name)) {
      std::abort();
    }
    const tarvex::TWarDirEntry& other = state.WarEntries[static_cast<std::size_t>(i)];
    // An entry whose bytes hold records changes with them; rewriting a record is the write.
    const std::int64_t table = static_cast<std::int64_t>(state.EntryCount) * 48;
    if (other.Size > 0 && other.Offset < table) continue;
    tarvex::ReadEntry(reopened, i);
    if (inPlace && other.Offset == old.Offset && other.Size == old.Size &&
        bytes.size() <= oldBytes.size()) {
      std::vector<std::uint8_t> expected = oldBytes;
      std::copy(bytes.begin(), bytes.end(), expected.begin());
      Check(reopened.EntryBuffer == expected);
    } else {
      Check(reopened.EntryBuffer == oldBytes);
    }
  }
  return 0;
}
