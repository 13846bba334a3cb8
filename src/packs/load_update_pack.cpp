/*
 * Loads an update pack into the open archive. LoadUpdatePack checks its preconditions, asks for
 * the file and unpacks its DATA into a TPackSpool; ApplyPayload then reads the records back from
 * the spool and ApplyRecords replaces the entries of the same name through TEntryWrites. Records
 * without a match are gathered on the way and, if the caller wants them, added in one go at the
 * end. Once progress has begun, the ways out pass through the finish lambda, which reports the
 * counts and closes the progress display.
 */
#include <algorithm>

#include "archive/archive_structure.h"
#include "archive/entry_data.h"
#include "archive/entry_writes.h"
#include "archive/undo_history.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_payload.h"
#include "packs/pack_spool.h"
#include "packs/pack_zip_reader.h"
#include "support/formatting.h"

namespace tarvex {

namespace {

// The caller handles Extracted itself, so that case is here just to complete the switch.
std::string NotAppliedText(TZipReadResult result) {
  std::string why;
  switch (result) {
    case TZipReadResult::NotReadable:
      why = "the file is not a readable zip archive";
      break;
    case TZipReadResult::NoEntry:
      why = "the pack holds no DATA";
      break;
    case TZipReadResult::Unreadable:
      why = "its DATA cannot be read: wrong password, or a damaged pack";
      break;
    case TZipReadResult::TooLarge:
      why = "its DATA is larger than any Update Pack can be";
      break;
    case TZipReadResult::Extracted:
      break;
  }
  return "Update Pack NOT APPLIED! - " + why;
}

enum class TApplyEnd { Complete, Aborted, Damaged };

// The entries of a pack go into the archive in groups, each one transaction: far fewer syncs than
// one transaction per entry, and a journal of bounded size. An Escape still acts after the entry
// it came at, with every entry before it written.
constexpr std::uint64_t GroupBytes = std::uint64_t{32} << 20;
// Ends a group of many small entries that would take long to reach GroupBytes.
constexpr std::size_t GroupEntries = 256;

// Goes through the payload once and compares each record with all the archive's entries, without
// stopping at the first match, so entries that share a name are all replaced. It may return with
// writes still pending; ApplyPayload flushes them.
TApplyEnd ApplyRecords(TVarConst& state, TPackProgress& progress, TPackPayloadReader& reader,
                       TEntryWrites& writes, std::uint32_t& notApplied,
                       std::vector<TPackRecord>& missing) {
  // Counts records, not entries, so that several entries of one name cannot push the percentage
  // past 100.
  std::uint32_t matchedRecords = 0;
  TPackRecord next;
  for (;;) {
    const TPayloadStep step = reader.Next(next);
    if (step == TPayloadStep::End) return TApplyEnd::Complete;
    if (step == TPayloadStep::Damaged) return TApplyEnd::Damaged;
    state.PackRecord = next.record;
    bool matched = false;
    for (std::int32_t index = 0; index < state.EntryCount; ++index) {
      if (state.WarEntries[static_cast<std::size_t>(index)].Name != state.PackRecord.Name) continue;
      if (!matched) {
        matched = true;
        ++matchedRecords;
      }
      // Straight from the payload: a second copy of a large entry would double the peak.
      const bool added = next.stretch ? writes.Add(static_cast<std::uint16_t>(index), *next.stretch)
                                      : writes.Add(static_cast<std::uint16_t>(index), next.bytes);
      if (!added) ++notApplied;
      // Tested after the entry was added, so a group can pass GroupBytes by up to its last entry.
      if (writes.PendingBytes() >= GroupBytes || writes.Pending() >= GroupEntries) writes.Flush();
      // Applying takes the upper half of the bar: 3 matched records of 4 give 50 + 150 / 4 = 87.
      state.ProgressPercent =
          static_cast<std::uint8_t>(50 + matchedRecords * 50 / reader.RecordCount());
      progress.ShowPercent(state.ProgressPercent);
      if (CheckPoint(progress, true)) return TApplyEnd::Aborted;
    }
    // Its bytes stay where they are, in the spool, until the pack is done with.
    if (!matched) missing.push_back(next);
  }
}

// The first record of each name the archive does not have, as new entries.
std::vector<TEntryToAdd> EntriesToAdd(const TVarConst& state,
                                      const std::vector<TPackRecord>& missing) {
  std::vector<TEntryToAdd> entries;
  for (const TPackRecord& record : missing) {
    const std::string name = record.record.NameText();
    // A non-empty refusal text means that the archive cannot take the name; the record is left out
    // without a message.
    if (!NameRefusal(state, name).empty()) continue;
    const bool again = std::any_of(entries.begin(), entries.end(),
                                   [&](const TEntryToAdd& entry) { return entry.name == name; });
    if (!again) entries.push_back({name, record.record, record.bytes, record.stretch});
  }
  return entries;
}

// Applies the records, writes what is pending and then deals with the missing entries. An abort or
// a cut payload still keeps the entries that came before it, but adds no new ones.
TApplyEnd ApplyPayload(TVarConst& state, TFrontEnd& frontEnd, TPackProgress& progress,
                       TPackPayloadReader& reader, std::uint32_t& notApplied,
                       TMissingEntries missingEntries, std::uint32_t& added) {
  // However many groups the entries go in, one Undo takes the whole pack back.
  const TUndoCommand command(state.History.get(), "Load QVK Update Pack");
  TEntryWrites writes(state, frontEnd);
  TApplyEnd end = TApplyEnd::Complete;
  std::vector<TPackRecord> missing;
  try {
    end = ApplyRecords(state, progress, reader, writes, notApplied, missing);
  } catch (...) {
    // The entries before the failure are written as they would have been on their own.
    try {
      writes.Flush();
    } catch (...) {
    }
    throw;
  }
  // Also reached after Aborted and Damaged, whose last group is still pending. It comes before
  // AddEntries, so the replacements are written before the archive grows.
  writes.Flush();
  if (end != TApplyEnd::Complete || missing.empty() || missingEntries == TMissingEntries::Decline) {
    return end;
  }
  const std::vector<TEntryToAdd> entries = EntriesToAdd(state, missing);
  if (entries.empty()) return end;
  if (missingEntries == TMissingEntries::Ask &&
      !frontEnd.AskYesNo(AddMissingQuestion(entries.size()))) {
    return end;
  }
  // Stays 0 when AddEntries returns false, and the closing text then mentions no added entries.
  if (AddEntries(state, frontEnd, entries)) added = static_cast<std::uint32_t>(entries.size());
  return end;
}

}  // namespace

std::string AddMissingQuestion(std::size_t count) {
  if (count == 1) return "1 entry of this pack is not in the archive: add it?";
  return PlainDecimal(static_cast<std::int64_t>(count)) +
         " entries of this pack are not in the archive: add them?";
}

TPackCommandResult LoadUpdatePack(TVarConst& state, TFrontEnd& frontEnd, TPackProgress& progress,
                                  const std::string& password, std::uint32_t* entriesNotApplied,
                                  TMissingEntries missing, std::uint32_t* entriesAdded) {
  std::uint32_t notApplied = 0;
  std::uint32_t added = 0;
  // Zeroed before the checks, so a refused or cancelled command reports 0 and not an old value.
  if (entriesNotApplied) *entriesNotApplied = 0;
  if (entriesAdded) *entriesAdded = 0;
  if (state.EntryCount <= 0 || !state.WarStream) {
    frontEnd.ShowAppMessage("You Must load a valid Tarvanix WAR file to load a Tarvex Update Pack");
    return TPackCommandResult::Refused;
  }
  if (password.empty()) {
    frontEnd.ShowAppMessage(EmptyPackPasswordText);
    return TPackCommandResult::Refused;
  }
  auto chosen = frontEnd.ChooseFileToOpen(PackFilter, PackExtension);
  if (!chosen) return TPackCommandResult::Cancelled;

  state.ProgressPercent = 0;
  progress.BeginProgress();
  state.PackBuffer.clear();
  // Closes the command after BeginProgress. It captures by reference, so the counts it passes on
  // are those reached by then, also after an abort or a failure.
  auto finish = [&](const std::string& text) {
    if (entriesNotApplied) *entriesNotApplied = notApplied;
    if (entriesAdded) *entriesAdded = added;
    state.PackBuffer.clear();
    progress.EndProgress();
    frontEnd.SetStatusText(text);
  };
  try {
    // Must outlive the reader and the gathered missing records, whose bytes stay in the spool.
    TPackSpool spool(state);
    const TZipReadResult read = ExtractZipEntry(
        *chosen, DataEntryName, password, spool,
        [&](int percent) { UpdatePerc(state, progress, TZipComponent::UnZip, percent); });
    // Tested before the read result, so an Escape is reported as an abort whatever the extraction
    // returned.
    if (CheckPoint(progress, true)) {
      finish(PackAbortedText);
      return TPackCommandResult::Aborted;
    }
    if (read != TZipReadResult::Extracted) {
      finish(NotAppliedText(read));
      return TPackCommandResult::NotApplied;
    }
    TPackPayloadReader reader = spool.Reader();
    switch (ApplyPayload(state, frontEnd, progress, reader, notApplied, missing, added)) {
      case TApplyEnd::Complete:
        break;
      case TApplyEnd::Aborted:
        finish(PackAbortedText);
        return TPackCommandResult::Aborted;
      case TApplyEnd::Damaged:
        // RecordsRead leaves out the record that was cut: with 4 read of 9, the text names record
        // 5 of 9.
        finish("Update Pack DAMAGED! - record " + PlainDecimal(reader.RecordsRead() + 1) + " of " +
               PlainDecimal(reader.RecordCount()) +
               " is cut short: it and those after it were not applied");
        return TPackCommandResult::Damaged;
    }
  } catch (...) {
    // Ends the progress display before the exception goes on to the caller.
    finish(PackFailedText);
    throw;
  }
  finish(added == 0 ? std::string("Tarvanix WAR file Updated!")
                    : "Tarvanix WAR file Updated! - " + PlainDecimal(added) +
                          (added == 1 ? " entry added" : " entries added"));
  return TPackCommandResult::Done;
}

}  // namespace tarvex
