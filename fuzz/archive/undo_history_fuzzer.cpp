// Puts a fuzzed journal under the undo history as its newest step, then runs Undo against a small
// archive. Undo ends in a clean undo (the saved ranges hold the journal's bytes, nothing else
// changed, the file kept its size) or in a refusal that writes nothing; it never writes outside
// the archive's bytes and leaves no journal beside it.
//
// Input: flags (1 byte), where (1 byte), then the journal. Flags: 1 leaves the journal's identity
// and checksum as fuzzed (else they are made right, so that the play-back is reached); 2 makes a
// real change first and puts the fuzzed journal in its step's place afterwards (else the step is
// recorded over the fuzzed journal); 4 has another program change the archive's byte at `where`
// before the undo; 8 makes the real change an append.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "../seed_writing.h"
#include "archive/archive_builder.h"
#include "archive/entry_data.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/undo_history.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

using tarvex::TVarConst;

constexpr std::uint8_t AsFuzzed = 1;
constexpr std::uint8_t SwapAfterChange = 2;
constexpr std::uint8_t Meddle = 4;
constexpr std::uint8_t AppendChange = 8;

const char* const Refused =
    "FUZZ.DAT was changed by another program since; Undo would overwrite that change";

void Check(bool condition) {
  if (!condition) std::abort();
}

void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class TStatusFrontEnd : public tarvex::TQuietFrontEnd {
 public:
  TStatusFrontEnd() : TQuietFrontEnd(true) {}
  void SetStatusText(const std::string& text) override { status = text; }
  std::string status;
};

std::vector<std::uint8_t> Archive() {
  auto bytes = [](const char* text) {
    return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
  };
  return tarvex::BuildWarArchive({{"FUZZ.DAT", bytes("0123456789")},
                                  {"TITLE.BMP", bytes("BMold-picture")},
                                  {"LAST.DAT", bytes("abc")}});
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  tarvex::ReadWholeFile(path, bytes);
  return bytes;
}

struct TBed {
  explicit TBed(const std::string& folder) : path(folder + "/WARUNDO.DIR"), state(folder) {
    tarvex::RemoveFileIfPresent(tarvex::JournalPathFor(path));
    tarvex::WriteWholeFile(path, Archive());
    state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
    state.History = std::make_shared<tarvex::TUndoHistory>(folder + "/cache");
    tarvex::OpenWarDIR(state, frontEnd, path);
    Check(state.EntryCount == 3);
  }
  // Entry 0 replaced, in place or appended; the step's journal is then at the returned path.
  std::string Change(bool append) {
    const std::string step = state.History->NextStepPath(0);
    const std::vector<std::uint8_t> bytes(append ? 40 : 6, 'N');
    Check(tarvex::UpdateWARfromStream(state, frontEnd, 0, bytes));
    return step;
  }
  std::string path;
  TVarConst state;
  TStatusFrontEnd frontEnd;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Seeds: the journals of real changes, with flags that record the step over them.
  tarvex::fuzzing::WriteSeedsIfAsked(*argc, *argv, [](const std::string& folder) {
    for (const bool append : {false, true}) {
      TBed bed(tarvex::fuzzing::ScratchFolder());
      std::vector<std::uint8_t> seed = {0, 0};
      const std::vector<std::uint8_t> journal = FileBytes(bed.Change(append));
      seed.insert(seed.end(), journal.begin(), journal.end());
      tarvex::fuzzing::WriteSeed(folder, append ? "append" : "in_place", seed);
      seed[0] = Meddle;
      seed[1] = append ? 230 : 194;  // in the bytes the change wrote
      tarvex::fuzzing::WriteSeed(folder, append ? "append_meddled" : "in_place_meddled", seed);
      seed[0] = SwapAfterChange | (append ? AppendChange : 0);
      tarvex::fuzzing::WriteSeed(folder, append ? "append_swapped" : "in_place_swapped", seed);
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t where = data[1];
  std::vector<std::uint8_t> journal(data + 2, data + size);

  TBed bed(tarvex::fuzzing::ScratchFolder());
  tarvex::TUndoHistory& history = *bed.state.History;
  const std::string step =
      (flags & SwapAfterChange) ? bed.Change((flags & AppendChange) != 0) : history.NextStepPath(0);
  Check(!step.empty());
  if (!(flags & AsFuzzed) && journal.size() >= 48) {
    const tarvex::TWarFile::TIdentity identity = bed.state.WarStream->Identity();
    PutU64(&journal[16], identity.device);
    PutU64(&journal[24], identity.inode);
    PutU64(&journal[journal.size() - 8],
           tarvex::JournalChecksum(journal.data(), journal.size() - 8));
  }
  tarvex::WriteWholeFile(step, journal);
  if (!(flags & SwapAfterChange)) history.Record("FUZZ.DAT", true, *bed.state.WarStream);
  const std::size_t steps = history.Steps();
  Check(steps <= 1);

  const std::optional<tarvex::TJournalContents> contents = tarvex::ReadJournal(step);
  const std::int64_t sizeBefore = bed.state.WarStream->Size();
  bool meddledInStep = false;
  if (flags & Meddle) {
    const std::int64_t at = where % sizeBefore;
    std::uint8_t byte = 0;
    bed.state.WarStream->ReadExactlyAt(at, {&byte, 1});
    byte ^= 0x5A;
    bed.state.WarStream->WriteAt(at, {&byte, 1});
    if (contents) {
      for (const auto& saved : contents->ranges) {
        meddledInStep = meddledInStep || (at >= saved.offset && at - saved.offset < saved.length);
      }
      // What the change appended past the archive's old end.
      meddledInStep = meddledInStep || at >= contents->archiveSize;
    }
  }
  const std::vector<std::uint8_t> before = FileBytes(bed.path);

  bool undone = false;
  try {
    undone = history.Undo(bed.state, bed.frontEnd);
  } catch (const tarvex::StreamError&) {
    std::abort();  // a plain file in a scratch folder: neither reads nor writes fail
  }
  const std::vector<std::uint8_t> after = FileBytes(bed.path);
  Check(!tarvex::FileExists(tarvex::JournalPathFor(bed.path)));
  if (!undone) {
    Check(after == before);
    if (bed.frontEnd.status == Refused) {
      Check(history.Steps() == steps);
      if (!(flags & SwapAfterChange)) Check(meddledInStep);
    } else {
      Check(history.Steps() == 0);
    }
    return 0;
  }
  // Only a step whose journal reads back whole is played.
  Check(contents.has_value() && steps == 1 && history.Steps() == 0);
  Check(!tarvex::FileExists(step));
  Check(after.size() == before.size());
  // Recorded over this very journal, the step is refused exactly when its bytes were changed.
  if (!(flags & SwapAfterChange)) Check(!meddledInStep);
  std::vector<bool> saved(after.size(), false);
  for (const auto& range : contents->ranges) {
    for (std::int64_t k = 0; k < range.length; ++k) {
      saved[static_cast<std::size_t>(range.offset + k)] = true;
    }
  }
  for (std::size_t i = 0; i < after.size(); ++i) Check(saved[i] || after[i] == before[i]);
  if (!contents->ranges.empty()) {
    const auto& last = contents->ranges.back();
    for (std::int64_t k = 0; k < last.length; ++k) {
      Check(after[static_cast<std::size_t>(last.offset + k)] ==
            journal[static_cast<std::size_t>(last.at) + static_cast<std::size_t>(k)]);
    }
  }
  return 0;
}
