#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/war_file.h"
#include "platform/platform.h"

namespace tarvex {

// A run of archive bytes about to be overwritten.
struct TByteRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

// The rollback journal of a write: "ARCHIVE-journal" beside the archive itself (pass
// TWarFile::ResolvedPath, so that every spelling of the archive finds the same journal). It holds
// the archive's size and identity (device and inode) before the write, the old contents of every
// range the write overwrites, and a checksum over all of it. Only a whole journal whose checksum
// holds is ever played back.
std::string JournalPathFor(const std::string& archivePath);

// The checksum a journal ends with, over all bytes before it.
std::uint64_t JournalChecksum(const std::uint8_t* bytes, std::size_t count);

// A journal read back and checked.
struct TJournalContents {
  struct TSaved {
    std::int64_t offset = 0;  // where the bytes belong in the archive
    std::int64_t length = 0;
    std::uint64_t at = 0;  // where they lie in the journal file
  };
  std::int64_t archiveSize = 0;
  TWarFile::TIdentity identity;
  std::vector<TSaved> ranges;
  std::uint64_t fileSize = 0;  // of the journal file
};

// Nothing when the file is missing, cut short, damaged or not a journal at all.
std::optional<TJournalContents> ReadJournal(const std::string& journalPath);
std::optional<TJournalContents> ReadJournal(const platform::TFile& journal);

// Writes the old bytes of every saved range back into `file`, cuts off what was appended after
// the journal was made when `cutAppended`, and syncs the archive. Throws StreamError.
void PutBackOldBytes(const std::string& journalPath, const TJournalContents& contents,
                     TWarFile& file, bool cutAppended);
void PutBackOldBytes(const platform::TFile& journal, const TJournalContents& contents,
                     TWarFile& file, bool cutAppended);

enum class TRecovery {
  NoJournal,
  Restored,   // a write was interrupted: its old bytes are back, the journal is gone
  Discarded,  // a journal cut short or damaged: the archive was never touched; it is gone
  Foreign,    // a journal for another file, or one not to trust: left alone
};

// What opening an archive does first, with the journal beside the archive's resolved path
// (TWarFile::ResolvedPath). Only a journal to trust is read at all: a regular file of one name,
// which no user but its owner may write, owned by the archive's owner, by the user running us
// or by root (POSIX; see platform::OwnershipOf for Windows). Any other is Foreign, and so is a
// whole journal of another file; `foreignWhy` then says why, as "is not the journal of this
// archive" or "is not a journal to trust (it belongs to another user)". Throws StreamError when
// the old bytes cannot be written back; the journal then stays for the next open.
TRecovery RecoverInterruptedWrite(TWarFile& file, std::string* foreignWhy = nullptr);

// Moves a journal left alone out of the way, to the first free name of "JOURNAL.foreign-1",
// "-2", ...; never deletes or replaces anything. Returns the new name; throws StreamError
// "Cannot rename file %s" when it cannot be moved (a sticky folder keeps another user's file
// where it is).
std::string SetJournalAside(const std::string& journalPath);

// "it has N names (hard links)"
std::string HardLinksText(std::uint64_t names);

// One change of an archive's bytes. Constructing it writes the journal and makes it durable,
// before the caller changes anything; Commit makes the change durable and removes the journal.
// Dropped without Commit (a failure on the way), it puts the old bytes back.
class TArchiveTransaction {
 public:
  // A journal already there from an earlier write of this archive whose rollback failed is
  // played back first. Throws StreamError "Cannot create file ...-journal: the archive was not
  // changed" when the journal cannot be written, "Cannot create file ...-journal: a file of that
  // name is not a journal to trust (...); ..." while a foreign journal is in the way, and
  // "Cannot change file ...: it has N names (hard links), ..." for an archive of several names,
  // whose other names would not find the journal; the archive is then untouched. Ranges past the
  // end of the file save what is there; the recorded size tells the rollback what to cut off.
  TArchiveTransaction(TWarFile& file, const std::vector<TByteRange>& ranges);
  TArchiveTransaction(const TArchiveTransaction&) = delete;
  TArchiveTransaction& operator=(const TArchiveTransaction&) = delete;
  ~TArchiveTransaction();

  // Syncs the archive, then removes the journal: that is the commit. With `keepAs` the journal
  // is moved there instead (the undo history keeps it); returns true when it was. Throws
  // "Stream write error" after rolling back when the change cannot be made durable.
  bool Commit(const std::string& keepAs = {});

  // Puts the old bytes back and removes the journal; false when that failed too (the journal
  // then stays, and the next open rolls back).
  bool RollBack() noexcept;

  std::uint64_t JournalSize() const { return journalSize_; }

 private:
  TWarFile& file_;
  std::string journalPath_;
  platform::TFile journal_;  // held open until the commit; see CloseAside
  std::uint64_t journalSize_ = 0;
  bool open_ = true;
};

}  // namespace tarvex
