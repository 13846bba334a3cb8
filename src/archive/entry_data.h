#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "support/file_copy.h"
#include "support/file_io.h"

namespace tarvex {

// EntryBuffer := exactly the entry's Size bytes from its Offset. An entry with a negative Size or
// Offset, or one that runs past the end of the archive, throws "Stream read error" and leaves
// EntryBuffer empty.
void ReadEntry(TVarConst& state, std::int32_t index);

// The entry's bytes where they lie in the archive, for reading in place while the archive stays
// open and unchanged; throws "Stream read error" where ReadEntry would.
TFileStretch EntryStretch(const TVarConst& state, std::int32_t index);

// ReadEntry, then EntryBuffer written to WorkFile.
void ReadEntryToWorkFile(TVarConst& state, std::int32_t index);

// The Extract command over the selected indices, in ascending order. The first is saved where the
// save dialog says; the others go beside it under their own names, made safe for the file system,
// a name that an earlier file of this extract has with the entry's index added
// (TEntryFileNames), which the status text says.
// A symbolic link in a file's place is not followed: that entry is refused with a status text and
// the others go on. Returns the number of entries refused so; `refusals`, when given, receives
// for each of them "NAME was not saved: it is a symbolic link". The open archive itself is never
// a target: "Cannot create file %s". A file already at a name is replaced, or with
// TExisting::Keep left as it is, which refuses that entry the same way ("NAME Not Saved: FILE
// exists", in `refusals` "NAME was not saved: the file exists") and counts it in `kept` too.
std::int32_t ExtractEntry(TVarConst& state, TFrontEnd& frontEnd,
                          const std::vector<std::int32_t>& selected,
                          std::vector<std::string>* refusals = nullptr,
                          TExisting existing = TExisting::Replace, std::int32_t* kept = nullptr);

// A file name for an entry name that cannot leave the folder it is written in: separators,
// drive colons and control bytes become "_", and a name of dots only (such as "..") or an empty
// name gets a leading "_".
std::string SafeEntryFileName(const std::string& entryName);

enum class ImportSource { AskForFile, WorkFile };

// The Import command for entry `target`. From AskForFile it asks for a file of the same type; one
// that is not a regular file, or is the open archive, gives "Cannot open file %s";
// from WorkFile (the text editor's Update) it takes WorkFile and deletes it. Returns true when the
// archive was written. The caller shows the entry again afterwards, written or not.
bool ImportEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t target, ImportSource source);

// The one write path: replaces entry `index` with the bytes of EntryBuffer, in place when they fit
// and appended at the end of the archive otherwise (after a question and a free-space test).
// Returns true when the archive was written.
//
// Each write is one transaction (archive/journal.h): a failure or a crash at any point leaves
// every entry with its old bytes or its new ones. Bytes that would land on the directory records
// are refused; bytes that fit but would also change another entry (one that is not an exact
// twin) are appended instead, after the same question.
bool UpdateWARfromStream(TVarConst& state, TFrontEnd& frontEnd, std::uint16_t index);

// The same with the new bytes given, for callers that hold them elsewhere (a pack's payload):
// no copy into EntryBuffer.
bool UpdateWARfromStream(TVarConst& state, TFrontEnd& frontEnd, std::uint16_t index,
                         std::span<const std::uint8_t> bytes);

inline constexpr const char* AllFilesFilter = "All Files|*.*";

}  // namespace tarvex
