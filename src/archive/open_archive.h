#pragma once

#include <optional>
#include <string>

#include "archive/front_end.h"
#include "archive/var_const.h"

namespace tarvex {

inline constexpr const char* WarDirFilter = "Tarvanix DIR Data File|*.dir";

enum class TOpenMode {
  ReadWrite,  // held exclusively, as the window and every writer hold it
  ReadOnly,   // shared with other readers (see TWarFile::OpenShared)
};

// The Open command. Without `path` it asks for the file with the open dialog; with one (the
// recent-files list) it asks nothing. Throws StreamError "Cannot open file %s" when the file
// exists but cannot be held exclusively (ReadWrite) or shared (ReadOnly: "...: it is in use"
// while a writer holds it). Either way the journal of an interrupted write is played back first;
// ReadOnly refuses, saying so, when the archive cannot be opened for writing to do that. A
// journal left alone sets state.ForeignJournal; it and an archive of several names (hard links),
// which no write changes, are told in state.OpenNotice and the status text.
void OpenWarDIR(TVarConst& state, TFrontEnd& frontEnd,
                const std::optional<std::string>& path = std::nullopt,
                TOpenMode mode = TOpenMode::ReadWrite);

// After an open that left a foreign journal alone (state.ForeignJournal): asks whether to set it
// aside (SetJournalAside) so that changes can be written, and does so. True when it was moved;
// an error dialog says why when it could not be.
bool OfferToSetJournalAside(TVarConst& state, TFrontEnd& frontEnd);

// Whether anything lies at the journal's name beside the archive: a journal, or a link or FIFO
// planted there.
bool JournalIsThere(const TWarFile& file);

// Reads the directory of the open archive into WarEntries and returns the number of entries.
// The read stops at the first record whose Offset or Size exceeds the file's size, at a record
// cut short by the end of the file, and at the last slot of the table; that record is kept in
// the table but is not an entry. When the last slot holds a record that passed the stop test,
// the records from there on that pass it are counted into UnreadRecords (else it is 0).
std::int32_t ReadWarDirectory(TVarConst& state);

// Where the directory ends: its entries' records, those it has past the table, and the record
// that ends it, whether or not the file holds that one whole. Nothing may be written there but
// records.
std::int64_t DirectoryEnd(const TVarConst& state);

// What the open says of records left unread (empty when there are none): "N records not read".
std::string UnreadRecordsText(const TVarConst& state);

}  // namespace tarvex
