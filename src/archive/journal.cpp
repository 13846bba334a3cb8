#include "archive/journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <thread>

#include "archive/war_dir_entry.h"
#include "platform/platform.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/page_buffer.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Layout, little-endian: magic (8), archive size (8), device (8), inode (8), range count (4),
// zero (4); per range its offset (8), length (8) and old bytes; then the checksum (8) of
// everything before it.
constexpr std::array<std::uint8_t, 8> Magic = {'T', 'V', 'X', 'J', 'R', 'N', 'L', 1};
constexpr std::size_t HeaderSize = 40;
constexpr std::size_t RangeHeaderSize = 16;
constexpr std::size_t ChecksumSize = 8;
constexpr std::size_t CopyChunk = std::size_t{1} << 20;

void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint64_t GetU64(const std::uint8_t* at) {
  // One load where the machine is little-endian: the checksum reads every byte of a journal so.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
  }
}

// A 64-bit checksum taken eight bytes at a time: cheap next to the syncs, and any torn or
// stale block of the journal changes it.
class TChecksum {
 public:
  void Add(std::span<const std::uint8_t> bytes) {
    // A word begun by the bytes before is finished first, so that the bulk goes whole words at a
    // time even after an entry of odd length.
    while (pendingCount_ != 0 && !bytes.empty()) {
      Pend(bytes.front());
      bytes = bytes.subspan(1);
    }
    if (bytes.size() >= 8) {
      // In locals: the bytes could alias the members and would force them through memory.
      std::uint64_t state = state_;
      std::size_t at = 0;
      for (; bytes.size() - at >= 8; at += 8) state = Mixed(state, GetU64(bytes.data() + at));
      state_ = state;
      length_ += at;
      bytes = bytes.subspan(at);
    }
    for (const std::uint8_t byte : bytes) Pend(byte);
  }
  std::uint64_t Value() const {
    std::uint64_t h = state_;
    h ^= pending_ + (static_cast<std::uint64_t>(pendingCount_) << 59) + length_;
    h *= 0x9E3779B97F4A7C15ULL;
    h ^= h >> 31;
    return h;
  }

 private:
  static std::uint64_t Mixed(std::uint64_t state, std::uint64_t word) {
    state = (state ^ word) * 0xFF51AFD7ED558CCDULL;
    return state ^ (state >> 29);
  }
  void Pend(std::uint8_t byte) {
    pending_ |= static_cast<std::uint64_t>(byte) << (8 * pendingCount_);
    if (++pendingCount_ == 8) {
      state_ = Mixed(state_, pending_);
      length_ += 8;
      pending_ = 0;
      pendingCount_ = 0;
    }
  }
  std::uint64_t state_ = 0xCBF29CE484222325ULL;
  std::uint64_t length_ = 0;
  std::uint64_t pending_ = 0;
  unsigned pendingCount_ = 0;
};

using platform::TFile;

TFile OpenJournalToRead(const std::string& journalPath) {
  return platform::OpenFile(platform::Utf8Path(journalPath),
                            platform::ReadOnly | platform::NoFollow);
}

enum class TJournalTrust { Missing, Trusted, Foreign };

struct TFoundJournal {
  TJournalTrust trust = TJournalTrust::Missing;
  TFile file;       // open when trusted
  std::string why;  // when foreign
};

// Opens the journal beside `archive` to play it back, if it may be: a regular file of one name,
// which only its owner may write, and whose owner may write the archive anyway, being the
// archive's owner, the user running us (who holds it open to write) or root. Anything else may
// have been put there by another user of the folder to have its bytes written into the archive.
// All is checked on the open file, so that nothing put in its place afterwards is read.
TFoundJournal OpenJournalOf(const std::string& journalPath, const TWarFile& archive) {
  TFoundJournal found;
  const platform::TPath path = platform::Utf8Path(journalPath);
  found.file =
      platform::OpenFile(path, platform::ReadOnly | platform::NoFollow | platform::NonBlocking);
  const auto foreign = [&found](const char* why) {
    found.file.Close();
    found.trust = TJournalTrust::Foreign;
    found.why = std::string("is not a journal to trust (") + why + ")";
    return std::move(found);
  };
  if (!found.file.IsOpen()) {
    switch (platform::StatusOf(path, false).kind) {
      case platform::TKind::Missing:
        return found;
      case platform::TKind::SymbolicLink:
        return foreign("it is a symbolic link");
      default:
        return foreign("it cannot be read");
    }
  }
  const std::optional<platform::TFileOwnership> ownership = platform::OwnershipOf(found.file);
  if (!ownership) return foreign("it cannot be read");
  if (!ownership->regular) return foreign("it is not a regular file");
  if (ownership->names != 1) return foreign("it has more than one name");
  if (ownership->othersMayWrite) return foreign("other users may write it");
  if (ownership->owner != archive.Owner() && ownership->owner != platform::RunningUser() &&
      ownership->owner != platform::AllPowerfulUser) {
    return foreign("it belongs to another user");
  }
  found.file.SetBlocking();
  found.trust = TJournalTrust::Trusted;
  return found;
}

StreamError NoJournal(const std::string& journalPath) {
  return StreamError("Cannot create file " + journalPath + ": the archive was not changed");
}

// Writes the journal for `ranges` of `file` to the new file `journal`; false on any failure.
bool WriteJournal(TFile& journal, TWarFile& file, const std::vector<TByteRange>& ranges,
                  std::int64_t archiveSize, std::uint64_t& written) {
  TChecksum sum;
  std::uint64_t at = 0;
  auto put = [&](std::span<const std::uint8_t> bytes) {
    if (!GuardedWriteAt(journal, bytes.data(), bytes.size(), at)) return false;
    sum.Add(bytes);
    at += bytes.size();
    return true;
  };
  const TWarFile::TIdentity identity = file.Identity();
  std::array<std::uint8_t, HeaderSize> header{};
  std::copy(Magic.begin(), Magic.end(), header.begin());
  PutU64(&header[8], static_cast<std::uint64_t>(archiveSize));
  PutU64(&header[16], identity.device);
  PutU64(&header[24], identity.inode);
  PutU64(&header[32], static_cast<std::uint32_t>(ranges.size()));
  if (!put(header)) return false;
  TPageBuffer chunk(CopyChunk);
  for (const TByteRange& range : ranges) {
    // Only bytes the file has can be old bytes; a range beyond its end saves what there is.
    const std::int64_t begin = std::clamp<std::int64_t>(range.offset, 0, archiveSize);
    const std::int64_t end = std::clamp<std::int64_t>(
        range.offset + std::max<std::int64_t>(range.length, 0), begin, archiveSize);
    std::array<std::uint8_t, RangeHeaderSize> rangeHeader{};
    PutU64(&rangeHeader[0], static_cast<std::uint64_t>(begin));
    PutU64(&rangeHeader[8], static_cast<std::uint64_t>(end - begin));
    if (!put(rangeHeader)) return false;
    for (std::int64_t pos = begin; pos < end;) {
      const auto take = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, CopyChunk));
      file.ReadExactlyAt(pos, chunk.first(take));
      if (!put(chunk.first(take))) return false;
      pos += static_cast<std::int64_t>(take);
    }
  }
  std::array<std::uint8_t, ChecksumSize> checksum{};
  PutU64(checksum.data(), sum.Value());
  if (!GuardedWriteAt(journal, checksum.data(), checksum.size(), at)) return false;
  written = at + checksum.size();
  return GuardedSync(journal, true);
}

// A removed file gives its blocks back when its last handle is closed, which takes a while for a
// large one: the journal's handle is held over its removal and closed on a thread of its own,
// beside the next write.
void CloseAside(TFile file) {
  if (!file.IsOpen()) return;
  try {
    std::thread([closing = std::move(file)]() mutable { closing.Close(); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the file was closed here.
  }
}

}  // namespace

std::uint64_t JournalChecksum(const std::uint8_t* bytes, std::size_t count) {
  TChecksum sum;
  sum.Add({bytes, count});
  return sum.Value();
}

std::string JournalPathFor(const std::string& archivePath) {
  return archivePath + "-journal";
}

std::string HardLinksText(std::uint64_t names) {
  return "it has " + std::to_string(names) + " names (hard links)";
}

std::optional<TJournalContents> ReadJournal(const std::string& journalPath) {
  const TFile journal = OpenJournalToRead(journalPath);
  return ReadJournal(journal);
}

std::optional<TJournalContents> ReadJournal(const platform::TFile& journal) {
  if (!journal.IsOpen() || !journal.IsRegular()) return std::nullopt;
  const std::optional<std::uint64_t> size = journal.Size();
  if (!size) return std::nullopt;
  const std::uint64_t fileSize = *size;
  if (fileSize < HeaderSize + ChecksumSize) return std::nullopt;
  const std::uint64_t bodyEnd = fileSize - ChecksumSize;

  std::array<std::uint8_t, HeaderSize> header{};
  if (journal.ReadAt(header.data(), header.size(), 0) != header.size()) return std::nullopt;
  if (!std::equal(Magic.begin(), Magic.end(), header.begin())) return std::nullopt;
  TJournalContents contents;
  const std::uint64_t archiveSize = GetU64(&header[8]);
  if (archiveSize > static_cast<std::uint64_t>(MaxArchiveBytes)) return std::nullopt;
  contents.archiveSize = static_cast<std::int64_t>(archiveSize);
  contents.identity = {GetU64(&header[16]), GetU64(&header[24])};
  const std::uint64_t count = GetU64(&header[32]);
  if (count > (bodyEnd - HeaderSize) / RangeHeaderSize) return std::nullopt;
  contents.fileSize = fileSize;

  std::uint64_t at = HeaderSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (bodyEnd - at < RangeHeaderSize) return std::nullopt;
    std::array<std::uint8_t, RangeHeaderSize> rangeHeader{};
    if (journal.ReadAt(rangeHeader.data(), rangeHeader.size(), at) != rangeHeader.size()) {
      return std::nullopt;
    }
    const std::uint64_t offset = GetU64(&rangeHeader[0]);
    const std::uint64_t length = GetU64(&rangeHeader[8]);
    at += RangeHeaderSize;
    // Old bytes lie inside the archive as it was; both numbers are at most 2^31 - 1 here, so
    // their sum cannot overflow.
    if (offset > archiveSize || length > archiveSize - offset) return std::nullopt;
    if (length > bodyEnd - at) return std::nullopt;
    contents.ranges.push_back(
        {static_cast<std::int64_t>(offset), static_cast<std::int64_t>(length), at});
    at += length;
  }
  if (at != bodyEnd) return std::nullopt;

  TChecksum sum;
  TPageBuffer chunk(static_cast<std::size_t>(std::min<std::uint64_t>(bodyEnd, CopyChunk)));
  for (std::uint64_t pos = 0; pos < bodyEnd;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(bodyEnd - pos, CopyChunk));
    if (journal.ReadAt(chunk.data(), take, pos) != take) return std::nullopt;
    sum.Add({chunk.data(), take});
    pos += take;
  }
  std::array<std::uint8_t, ChecksumSize> stored{};
  if (journal.ReadAt(stored.data(), stored.size(), bodyEnd) != stored.size()) {
    return std::nullopt;
  }
  if (GetU64(stored.data()) != sum.Value()) return std::nullopt;
  return contents;
}

void PutBackOldBytes(const std::string& journalPath, const TJournalContents& contents,
                     TWarFile& file, bool cutAppended) {
  const TFile journal = OpenJournalToRead(journalPath);
  if (!journal.IsOpen()) throw StreamError::CannotOpen(journalPath);
  PutBackOldBytes(journal, contents, file, cutAppended);
}

void PutBackOldBytes(const platform::TFile& journal, const TJournalContents& contents,
                     TWarFile& file, bool cutAppended) {
  TPageBuffer chunk(CopyChunk);
  for (const TJournalContents::TSaved& saved : contents.ranges) {
    for (std::int64_t done = 0; done < saved.length;) {
      const auto take =
          static_cast<std::size_t>(std::min<std::int64_t>(saved.length - done, CopyChunk));
      if (journal.ReadAt(chunk.data(), take, saved.at + static_cast<std::uint64_t>(done)) != take) {
        throw StreamError::ReadFailed();
      }
      file.WriteAt(saved.offset + done, chunk.first(take));
      done += static_cast<std::int64_t>(take);
    }
  }
  if (cutAppended && file.Size() > contents.archiveSize) file.Truncate(contents.archiveSize);
  file.SyncData();
}

TRecovery RecoverInterruptedWrite(TWarFile& file, std::string* foreignWhy) {
  const std::string journalPath = JournalPathFor(file.ResolvedPath());
  TFoundJournal found = OpenJournalOf(journalPath, file);
  if (found.trust == TJournalTrust::Missing) return TRecovery::NoJournal;
  const auto foreign = [foreignWhy](std::string why) {
    if (foreignWhy != nullptr) *foreignWhy = std::move(why);
    return TRecovery::Foreign;
  };
  if (found.trust == TJournalTrust::Foreign) return foreign(found.why);
  const std::optional<TJournalContents> contents = ReadJournal(found.file);
  if (!contents) {
    found.file.Close();
    RemoveFileIfPresent(journalPath);
    GuardedSyncFolderOf(journalPath);
    return TRecovery::Discarded;
  }
  if (!(contents->identity == file.Identity()) || contents->archiveSize > file.Size()) {
    return foreign("is not the journal of this archive");
  }
  PutBackOldBytes(found.file, *contents, file, true);
  found.file.Close();
  if (!GuardedRemove(journalPath)) throw StreamError::WriteFailed();
  GuardedSyncFolderOf(journalPath);
  return TRecovery::Restored;
}

std::string SetJournalAside(const std::string& journalPath) {
  for (int number = 1; number <= 999; ++number) {
    const std::string aside = journalPath + ".foreign-" + std::to_string(number);
    const int renamed =
        platform::RenameNoReplace(platform::Utf8Path(journalPath), platform::Utf8Path(aside));
    if (renamed == 0) {
      GuardedSyncFolderOf(journalPath);
      return aside;
    }
    if (renamed != EEXIST) break;
  }
  throw StreamError("Cannot rename file " + journalPath);
}

TArchiveTransaction::TArchiveTransaction(TWarFile& file, const std::vector<TByteRange>& ranges)
    : file_(file), journalPath_(JournalPathFor(file.ResolvedPath())) {
  // A journal beside one name of a file of several would be missed by an open through another,
  // which would then write on while this one stays to undo those writes later.
  if (const std::uint64_t names = file.NameCount(); names > 1) {
    throw StreamError("Cannot change file " + file.Path() + ": " + HardLinksText(names) +
                      ", and an open by another name would not find its journal; the archive "
                      "was not changed");
  }
  // A write of this session whose rollback failed (the disk gave out) left its journal: put its
  // old bytes back first, now that writes may work again. What is held in memory already
  // describes the archive without that write.
  std::string foreignWhy;
  if (RecoverInterruptedWrite(file, &foreignWhy) == TRecovery::Foreign) {
    throw StreamError("Cannot create file " + journalPath_ + ": a file of that name " + foreignWhy +
                      "; the archive was not changed");
  }
  const std::int64_t archiveSize = file.Size();
  bool written = false;
  journal_ = platform::OpenFile(platform::Utf8Path(journalPath_),
                                platform::WriteOnly | platform::Create | platform::MustCreate |
                                    platform::NoFollow | platform::OwnerOnly);
  if (!journal_.IsOpen()) throw NoJournal(journalPath_);
  try {
    written = WriteJournal(journal_, file, ranges, archiveSize, journalSize_);
  } catch (const StreamError&) {
    written = false;
  }
  if (!written || !GuardedSyncFolderOf(journalPath_)) {
    // The archive is untouched: the journal, whole or not, holds nothing worth keeping.
    journal_.Close();
    RemoveFileIfPresent(journalPath_);
    throw NoJournal(journalPath_);
  }
}

TArchiveTransaction::~TArchiveTransaction() {
  if (open_) RollBack();
}

bool TArchiveTransaction::Commit(const std::string& keepAs) {
  try {
    file_.SyncData();
  } catch (const StreamError&) {
    RollBack();
    throw;
  }
  // Where a removed file that is still open stays in its folder, the journal is closed first.
  if (!platform::OpenFilesLeaveAtOnce) journal_.Close();
  bool kept = false;
  bool gone = false;
  if (!keepAs.empty()) {
    if (faults::FaultHere()) {
      faults::KillIfArmedToKill();
    } else if (const int moved = platform::ReplaceFile(platform::Utf8Path(journalPath_),
                                                       platform::Utf8Path(keepAs));
               moved == 0) {
      kept = gone = true;
    } else if (moved == EXDEV) {
      // The keeper's folder is on another file system: a copy, then the commit by removal.
      std::error_code error;
      kept =
          std::filesystem::copy_file(platform::Utf8Path(journalPath_), platform::Utf8Path(keepAs),
                                     std::filesystem::copy_options::overwrite_existing, error);
    }
  }
  if (!gone) gone = GuardedRemove(journalPath_);
  if (!gone) {
    // The journal would undo the change at the next open: undo it now, so that what is
    // reported is what the archive holds.
    RollBack();
    throw StreamError::WriteFailed();
  }
  open_ = false;
  CloseAside(std::move(journal_));
  // The change is durable; should the removal not be, a power cut brings the journal back and the
  // next open rolls the change back, which leaves the archive whole as well.
  GuardedSyncFolderOf(journalPath_);
  return kept;
}

bool TArchiveTransaction::RollBack() noexcept {
  if (!open_) return true;
  open_ = false;
  journal_.Close();
  try {
    const std::optional<TJournalContents> contents = ReadJournal(journalPath_);
    if (!contents) return false;
    PutBackOldBytes(journalPath_, *contents, file_, true);
    if (!GuardedRemove(journalPath_)) return false;
    GuardedSyncFolderOf(journalPath_);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tarvex
