#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "packs/pack_progress.h"
// DefaultPackPassword and DefaultHomePageUrl, the defaults of the settings the commands take.
#include "support/settings.h"

namespace tarvex {

inline constexpr const char* PackFilter = "Tarvanix Data EX Update Pack|*.QVK";
inline constexpr const char* PackExtension = "QVK";
inline constexpr const char* ProposedPackName = "Tarvex_UpPack.QVK";

inline constexpr const char* EmptyPackPasswordText =
    "The Update Pack password is empty: set a password to build or load Update Packs.";
inline constexpr const char* PackAbortedText = "ABORTED!";
// Status panel 0 after a pack command was ended by a failure; the error box says why.
inline constexpr const char* PackFailedText = "FAILED!";

enum class TPackCommandResult {
  Done,        // ran to its end
  Refused,     // nothing selected, no entries, an empty password, too many bytes for a pack
  Cancelled,   // a dialog cancelled, or No to "Overwrite?"
  Aborted,     // Escape
  NotApplied,  // the pack's DATA could not be read: nothing was replaced
  Damaged,     // the payload is cut short: the records before the cut were applied
};

// "Save QVK Update Pack": the selected entries (indices into WarEntries) into a new pack. The
// pack is built in an unnamed file beside the chosen one (TPackFile) and put in its place only
// when complete, so an abort, a failure or a kill leaves an old pack of that name as it was.
// Failures of files and streams throw StreamError after the progress display and the files are
// cleaned up.
TPackCommandResult SaveUpdatePack(TVarConst& state, TFrontEnd& frontEnd, TPackProgress& progress,
                                  const std::vector<std::int32_t>& selected,
                                  const std::string& password, const std::string& homePageUrl);

// What Load does with the pack's entries whose names no entry of the archive has.
enum class TMissingEntries {
  Decline,  // they are not applied
  Ask,      // "N entries of this pack are not in the archive: add them?", once the rest is in
  Add,      // added as new entries without asking
};

// "Load QVK Update Pack": every entry of the open archive whose 36 name bytes equal those of a
// pack record is replaced through UpdateWARfromStream. When given, `entriesNotApplied` is told
// how many matching entries UpdateWARfromStream declined (No to its question, no free space or
// none known), also when the command ends early. Entries of names the archive does not have are
// declined, unless `missing` asks to add them: then, once the pack was applied to its end, they
// are added after the last entry (archive/archive_structure.h), the first of each name, in one
// write that is part of the command's undo step; `entriesAdded` is told how many.
TPackCommandResult LoadUpdatePack(TVarConst& state, TFrontEnd& frontEnd, TPackProgress& progress,
                                  const std::string& password,
                                  std::uint32_t* entriesNotApplied = nullptr,
                                  TMissingEntries missing = TMissingEntries::Decline,
                                  std::uint32_t* entriesAdded = nullptr);

// The question Load asks about `count` entries the archive does not have.
std::string AddMissingQuestion(std::size_t count);

}  // namespace tarvex
