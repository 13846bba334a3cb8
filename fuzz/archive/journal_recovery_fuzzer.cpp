// Plays a fuzzed journal back onto an archive as an open does. The fuzzed bytes are the journal;
// unless the first byte is odd, its identity is made that of the archive and its checksum
// correct, so that the play-back itself is reached. Whatever the journal says, nothing is written
// outside the archive's bytes, a journal that is not played back leaves the archive as it was,
// and one that is played back is gone afterwards.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "archive/journal.h"
#include "archive/war_file.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tarvex::fuzzing::ScratchFolder() + "/WARJRNL.DIR";
  const std::string journalPath = tarvex::JournalPathFor(path);
  std::vector<std::uint8_t> archive(1024);
  for (std::size_t i = 0; i < archive.size(); ++i) archive[i] = static_cast<std::uint8_t>(i * 7);
  tarvex::WriteWholeFile(path, archive);
  auto file = tarvex::TWarFile::OpenExclusive(path);

  std::vector<std::uint8_t> journal(data, data + size);
  const bool makeValid = size == 0 || (data[0] & 1) == 0;
  if (makeValid && journal.size() >= 48) {
    const tarvex::TWarFile::TIdentity identity = file->Identity();
    PutU64(&journal[16], identity.device);
    PutU64(&journal[24], identity.inode);
    PutU64(&journal[journal.size() - 8],
           tarvex::JournalChecksum(journal.data(), journal.size() - 8));
  }
  tarvex::WriteWholeFile(journalPath, journal);

  const auto contents = tarvex::ReadJournal(journalPath);
  tarvex::TRecovery result = tarvex::TRecovery::NoJournal;
  try {
    result = tarvex::RecoverInterruptedWrite(*file);
  } catch (const tarvex::StreamError&) {
    std::abort();  // a plain file in a scratch folder: writing it back cannot fail
  }
  file.reset();
  std::vector<std::uint8_t> after;
  tarvex::ReadWholeFile(path, after);
  switch (result) {
    case tarvex::TRecovery::Restored: {
      Check(contents.has_value());
      Check(!tarvex::FileExists(journalPath));
      Check(after.size() == static_cast<std::size_t>(contents->archiveSize));
      // The last range written back holds the journal's bytes.
      if (!contents->ranges.empty()) {
        const auto& last = contents->ranges.back();
        for (std::int64_t k = 0; k < last.length; ++k) {
          Check(after[static_cast<std::size_t>(last.offset + k)] ==
                journal[static_cast<std::size_t>(last.at) + static_cast<std::size_t>(k)]);
        }
      }
      break;
    }
    case tarvex::TRecovery::Discarded:
      Check(!contents.has_value());
      Check(!tarvex::FileExists(journalPath));
      Check(after == archive);
      break;
    case tarvex::TRecovery::Foreign:
      Check(tarvex::FileExists(journalPath));
      Check(after == archive);
      break;
    case tarvex::TRecovery::NoJournal:
      std::abort();
  }
  tarvex::RemoveFileIfPresent(journalPath);
  return 0;
}
