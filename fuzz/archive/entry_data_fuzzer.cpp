// Opens a fuzzed archive, extracts its entries into a folder of their own (all in one go, then
// each alone) and imports a fuzzed file over one of them. An extracted file holds exactly what
// ReadEntry reads, nothing lands outside the folder, extracting never changes the archive, and an
// import either writes the file's bytes into the entry or leaves the archive as it was.
// Input: index (2 bytes; its top bit imports from the working file instead of a chosen one),
// length of the file to import (2 bytes), its bytes, then the archive.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "../seed_writing.h"
#include "archive/archive_builder.h"
#include "archive/entry_data.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

using tarvex::TVarConst;

constexpr std::uint16_t FromWorkFile = 0x8000;
// Each entry alone is extracted for the first ones only: a large directory would slow every run.
constexpr std::int32_t ExtractedAlone = 32;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Saves every extracted file into `folder` under the name proposed for it.
class TExtractFrontEnd : public tarvex::TQuietFrontEnd {
 public:
  explicit TExtractFrontEnd(std::string folder)
      : TQuietFrontEnd(true), folder_(std::move(folder)) {}
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string& fileName) override {
    return folder_ + "/" + fileName;
  }

 private:
  std::string folder_;
};

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  tarvex::ReadWholeFile(path, bytes);
  return bytes;
}

// The folder holds plain files only, and it is emptied.
void CheckAndEmpty(const std::string& folder) {
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    Check(item.is_regular_file() && !item.is_symlink());
  }
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
}

std::vector<std::uint8_t> Seed(std::uint16_t index, const std::vector<std::uint8_t>& import,
                               const std::vector<tarvex::TNewEntry>& entries) {
  std::vector<std::uint8_t> seed = {
      static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
      static_cast<std::uint8_t>(import.size()), static_cast<std::uint8_t>(import.size() >> 8)};
  seed.insert(seed.end(), import.begin(), import.end());
  const std::vector<std::uint8_t> archive = tarvex::BuildWarArchive(entries);
  seed.insert(seed.end(), archive.begin(), archive.end());
  return seed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tarvex::fuzzing::WriteSeedsIfAsked(*argc, *argv, [](const std::string& folder) {
    const std::vector<tarvex::TNewEntry> entries = {
        {"UNITS.STR", {'s', 'o', 'l', 'd', 'i', 'e', 'r'}},
        {"../UP.BMP", {'B', 'M', 1, 2, 3}},
        {"TWIN.DAT", {'t', 'w', 'i', 'n'}},
        {"TWIN.DAT", {'t', 'w', 'o'}},
        {"..", {}}};
    tarvex::fuzzing::WriteSeed(folder, "in_place",
                               Seed(0, {'s', 'a', 'i', 'l', 'o', 'r'}, entries));
    tarvex::fuzzing::WriteSeed(folder, "append",
                               Seed(1, std::vector<std::uint8_t>(40, 'x'), entries));
    tarvex::fuzzing::WriteSeed(folder, "work_file",
                               Seed(FromWorkFile | 2, {'T', 'W', 'I', 'N'}, entries));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto rawIndex = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  std::size_t length = static_cast<std::size_t>(data[2] | (data[3] << 8));
  if (length > size - 4) length = size - 4;
  const std::vector<std::uint8_t> import(data + 4, data + 4 + length);
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARDATA.DIR";
  const std::string out = folder + "/out";
  const std::string importPath = folder + "/IMPORT.BIN";
  tarvex::WriteWholeFile(path, {data + 4 + length, size - 4 - length});
  tarvex::RemoveFileIfPresent(tarvex::JournalPathFor(path));
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);

  TVarConst state(folder);
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
  TExtractFrontEnd frontEnd(out);
  tarvex::OpenWarDIR(state, frontEnd, path);
  if (!state.WarStream) return 0;
  const std::vector<std::uint8_t> archive = FileBytes(path);

  std::vector<std::int32_t> all;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) all.push_back(i);
  try {
    Check(tarvex::ExtractEntry(state, frontEnd, all) == 0);
  } catch (const tarvex::StreamError&) {
    // An entry outside the file: those before it were saved.
  }
  CheckAndEmpty(out);
  std::map<std::int32_t, std::vector<std::uint8_t>> readable;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    bool read = false;
    try {
      tarvex::ReadEntry(state, i);
      readable[i] = state.EntryBuffer;
      read = true;
    } catch (const tarvex::StreamError&) {
    }
    if (i >= ExtractedAlone) continue;
    bool extracted = false;
    try {
      Check(tarvex::ExtractEntry(state, frontEnd, {i}) == 0);
      extracted = true;
    } catch (const tarvex::StreamError&) {
    }
    Check(extracted == read);
    if (extracted) {
      const std::string name =
          tarvex::SafeEntryFileName(state.WarEntries[static_cast<std::size_t>(i)].NameText());
      Check(FileBytes(out + "/" + name) == readable[i]);
    }
    CheckAndEmpty(out);
  }
  Check(FileBytes(path) == archive);
  if (state.EntryCount == 0) return 0;

  const auto target = static_cast<std::int32_t>((rawIndex & ~FromWorkFile) % state.EntryCount);
  const bool fromWorkFile = (rawIndex & FromWorkFile) != 0;
  if (fromWorkFile) {
    tarvex::WritePrivateFile(state.WorkFile, import);
  } else {
    tarvex::WriteWholeFile(importPath, import);
    frontEnd.openFile = importPath;
  }
  bool written = false;
  try {
    written = tarvex::ImportEntry(
        state, frontEnd, target,
        fromWorkFile ? tarvex::ImportSource::WorkFile : tarvex::ImportSource::AskForFile);
  } catch (const tarvex::StreamError&) {
  }
  Check(!tarvex::FileExists(tarvex::JournalPathFor(path)));
  if (fromWorkFile) Check(!tarvex::FileExists(state.WorkFile));
  state.WarStream.reset();
  if (!written) {
    Check(FileBytes(path) == archive);
    return 0;
  }
  TVarConst reopened(folder);
  tarvex::OpenWarDIR(reopened, frontEnd, path);
  const tarvex::TWarDirEntry now = reopened.WarEntries[static_cast<std::size_t>(target)];
  Check(now.Size == static_cast<std::int32_t>(import.size()));
  // An emptied entry may keep a negative Offset, which no read accepts.
  if (now.Offset >= 0) {
    tarvex::ReadEntry(reopened, target);
    Check(reopened.EntryBuffer == import);
  }
  return 0;
}
