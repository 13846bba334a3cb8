#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "support/file_copy.h"

namespace tarvex {

// Changes of the directory's shape: entries added, deleted, renamed and moved, in place. Each is
// one transaction of the rollback journal and one step of the undo history, and writes only the
// records it changes, the record that ends the directory, and the bytes it appends: it costs the
// same on an archive of 2 GiB as on a small one. After each the directory ends with an explicit
// end record (EndRecord), which fails the stop test whatever the file's size. The directory table
// is read again afterwards and the entry list rebuilt (TFrontEnd::EntryListReset).
//
// Each returns true when it wrote (or, on a dry run, would write: TFrontEnd::PlansOnly) and
// false when it refused, after an error dialog that says why; nothing is written then. Writes
// that fail throw StreamError, and the archive keeps its old directory and bytes.

// The most entries an archive may hold: the table's last slot holds the record that ends it.
inline constexpr std::int32_t MaxEntries = MaxWarEntries - 1;

// The record that ends a directory: Offset and Size 2,147,483,647, past any file an add leaves.
TWarDirEntry EndRecord();

// Why no structure change can be written to the open archive, in the words the user is shown;
// empty when one can: no archive open, opened read-only, a foreign journal beside it, several
// names (hard links), or a directory longer than the table holds.
std::string StructureRefusal(const TVarConst& state);

// Why `name` cannot be an entry's new name: empty, longer than 36 bytes, with a zero byte, or
// the name of an entry already there (other than `except`). Empty when it can.
std::string NameRefusal(const TVarConst& state, std::string_view name, std::int32_t except = -1);

// One new entry: its name, its record (TextFlag and Reserved as they are to be written; Name is
// set from `name`, Size and Offset by the add) and its bytes, held in memory or a stretch of
// another open file. The bytes must stay as they are until AddEntries returns.
struct TEntryToAdd {
  std::string name;
  TWarDirEntry record;
  std::span<const std::uint8_t> held;
  std::optional<TFileStretch> stretch;
};

// A record for a new entry named `name`: TextFlag 1 for a text entry, as the open sets it.
TWarDirEntry NewEntryRecord(std::string_view name);

// Adds the entries after the last one, their bytes at the end of the file. Entries whose bytes lie
// where the longer directory and its end record go are moved to the end of the file first
// (their records change, their bytes do not). Refuses names NameRefusal refuses (a name already
// there points to import), more than MaxEntries entries, and an archive that would grow past
// 2,147,483,646 bytes or the disk's free space. Status "N entries added" / "NAME added".
bool AddEntries(TVarConst& state, TFrontEnd& frontEnd, const std::vector<TEntryToAdd>& entries);

// Deletes the entries (any order, each once); the records after each move up. Their bytes stay in
// the file, unused, until a compacted copy drops them. Status "NAME deleted" / "N entries
// deleted".
bool DeleteEntries(TVarConst& state, TFrontEnd& frontEnd, std::vector<std::int32_t> indices);

// Rewrites the 36-byte name field of entry `index`; the rest of its record stays exactly as it
// is in the file. Status "OLD renamed to NEW".
bool RenameEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index, std::string_view name);

// Moves entry `index` to position `to` (0 to EntryCount - 1) of the directory; the entries
// between move by one. Status "NAME moved to entry TO".
bool MoveEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index, std::int32_t to);

}  // namespace tarvex
