// Changes the shape of a fuzzed archive (adds an entry, deletes, renames or moves one), then
// reads it back: the directory holds exactly the entries intended, each readable entry with its
// old bytes, ended by the end record; a change that was refused or failed left the file as it was.
// Input: what (1 byte: add, delete, rename, move), two numbers (2 bytes each), then the archive.
// Its seeds it writes itself (see seed_writing.h).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "../seed_writing.h"
#include "archive/archive_builder.h"
#include "archive/archive_structure.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

using tarvex::TVarConst;

// Checks structural changes against a model, a plain list of TSeen with one for each entry in
// directory order. The input is written to a file and opened, and Entries takes the list from it;
// the change is then made twice, by the archive's own function on the file and by hand on the
// list. The archive is closed and opened afresh, and its entries are held against the list. When
// nothing was written, the list is put aside and the file is compared byte for byte with its
// earlier contents.
struct TSeen {
  std::array<std::uint8_t, tarvex::WarNameSize> name;
  std::optional<std::vector<std::uint8_t>> bytes;  // none when the entry cannot be read
};

// ReadEntry leaves its bytes in state.EntryBuffer, which the next call uses again, so they are
// copied out each time. An entry that cannot be read keeps its place without bytes, so positions
// still match directory indexes.
std::vector<TSeen> Entries(TVarConst& state) {
  std::vector<TSeen> entries;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    TSeen seen{state.WarEntries[static_cast<std::size_t>(i)].Name, std::nullopt};
    try {
      tarvex::ReadEntry(state, i);
      seen.bytes = state.EntryBuffer;
    } catch (const tarvex::StreamError&) {
    }
    entries.push_back(std::move(seen));
  }
  return entries;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> file;
  tarvex::ReadWholeFile(path, file);
  return file;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tarvex::fuzzing::WriteSeedsIfAsked(*argc, *argv, [](const std::string& folder) {
    const std::vector<std::uint8_t> three = tarvex::BuildWarArchive(
        {{"FIRST.STR", {'0', '1', '2', '3'}}, {"TITLE.BMP", {'B', 'M', 0, 0}}, {"LAST", {'x'}}});
    for (std::uint8_t what = 0; what < 4; ++what) {
      // The first number is 1 and the second 2, low byte first: add an entry of two bytes, delete
      // or rename TITLE.BMP, or move it to the end, behind LAST.
      std::vector<std::uint8_t> seed = {what, 1, 0, 2, 0};
      seed.insert(seed.end(), three.begin(), three.end());
      tarvex::fuzzing::WriteSeed(folder, "three-" + std::to_string(what), seed);
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int what = data[0] % 4;
  const int first = data[1] | data[2] << 8;
  const int second = data[3] | data[4] << 8;
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARSHAPE.DIR";
  tarvex::WriteWholeFile(path, {data + 5, size - 5});
  tarvex::RemoveFileIfPresent(path + "-journal");

  TVarConst state(folder);
  // Reports a fixed 1 GiB free, so the outcome does not hang on the disk of the machine.
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
  tarvex::TQuietFrontEnd frontEnd(true);
  tarvex::OpenWarDIR(state, frontEnd, path);
  if (!state.WarStream) return 0;
  const std::int32_t count = state.EntryCount;
  // An empty archive can only be added to; for the other changes the remainders by count below
  // would divide by zero.
  if (what != 0 && count == 0) return 0;
  std::vector<TSeen> expected = Entries(state);
  const std::vector<std::uint8_t> fileBefore = FileBytes(path);
  const std::int32_t index = count > 0 ? first % count : 0;
  bool written = false;
  try {
    switch (what) {
      case 0: {
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(second % 64), 'n');
        written = tarvex::AddEntries(state, frontEnd,
                                     {{"FUZZ.NEW", tarvex::NewEntryRecord("FUZZ.NEW"), bytes, {}}});
        TSeen added{tarvex::NewEntryRecord("FUZZ.NEW").Name, bytes};
        expected.push_back(added);
        break;
      }
      case 1:
        written = tarvex::DeleteEntries(state, frontEnd, {index});
        expected.erase(expected.begin() + index);
        break;
      case 2: {
        written = tarvex::RenameEntry(state, frontEnd, index, "RENAMED.X");
        TSeen& renamed = expected[static_cast<std::size_t>(index)];
        // The whole field is compared later, so what a longer old name had behind the new one must
        // be zeroed.
        renamed.name.fill(0);
        const std::string name = "RENAMED.X";
        std::copy(name.begin(), name.end(), renamed.name.begin());
        break;
      }
      default: {
        const std::int32_t to = second % count;
        written = tarvex::MoveEntry(state, frontEnd, index, to);
        // The target counts in the list with the entry already taken out: moving index 0 to 2 in A
        // B C D leaves B C D, then gives B C A D.
        const TSeen moved = expected[static_cast<std::size_t>(index)];
        expected.erase(expected.begin() + index);
        expected.insert(expected.begin() + to, moved);
        break;
      }
    }
  } catch (const tarvex::StreamError&) {
    written = false;
  }
  Check(!tarvex::FileExists(path + "-journal"));
  // Closed first, so that the checks below go by what is in the file.
  state.WarStream.reset();
  if (!written) {
    Check(FileBytes(path) == fileBefore);
    return 0;
  }
  TVarConst reopened(folder);
  tarvex::OpenWarDIR(reopened, frontEnd, path);
  Check(reopened.EntryCount == static_cast<std::int32_t>(expected.size()));
  Check(reopened.UnreadRecords == 0);
  const std::vector<TSeen> now = Entries(reopened);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Check(now[i].name == expected[i].name);
    // An entry unreadable before is held to its name alone; one that was readable must still be.
    if (expected[i].bytes) Check(now[i].bytes == expected[i].bytes);
  }
  return 0;
}
