/*
 * Builds an Update Pack from entries of an archive, or applies a pack to an archive. RunPack
 * parses the subcommand, gets the password, opens the archive and then splits: apply goes through
 * LoadUpdatePack and FinishApply, while build first gathers entry indexes from the operands, --all
 * or ChangedFrom and then goes through SaveUpdatePack and Finish. Both share a TPackFrontEnd,
 * which answers the commands' questions from the flags and holds their status text until the end.
 * In the helper build the verb is passed on whole instead.
 */
#include <ostream>

#include "cli/verbs.h"

// Built twice: with TARVEX_PACK_IN_HELPER for tarvex itself, which leaves the verb to the helper
// program and so needs no Qt (the settings store is read with Qt Core); without it for the helper
// and the tests.
#ifdef TARVEX_PACK_IN_HELPER
#include "cli/helper_program.h"
#else
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "archive/archive_compare.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "packs/pack_commands.h"
#include "platform/platform.h"
#include "support/settings.h"
#endif

namespace tarvex::cli {

namespace {

#ifdef TARVEX_PACK_IN_HELPER
// The arguments go on unparsed, so the usage errors come from the RunPack in the helper, not from
// here.
int RunPack(VerbArgs args, std::ostream& out, std::ostream& err) {
  return RunInHelper(PackHelper, PackVerb, args, out, err);
}
#else

// Answers from the command line what the pack commands ask through the front end: where to save,
// and whether an existing pack may be replaced. Other questions fall to TConsoleFrontEnd.
class TPackFrontEnd : public TConsoleFrontEnd {
 public:
  using TConsoleFrontEnd::TConsoleFrontEnd;
  // RunPack sets this just before SaveUpdatePack; until then the file choice is answered with
  // nothing.
  std::optional<std::string> fileToSave;
  // Build's one question, "Overwrite?", is answered by the rule for existing files.
  std::optional<TOverwriteFlags> overwrite;
  // Tells a pack kept by the overwrite rule apart from a build that failed for another reason.
  // RunPack looks at it before it looks at the result.
  bool packKept = false;
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return fileToSave;
  }
  bool AskYesNo(const std::string& text) override {
    // The question is recognised by its exact text, so a change of its wording in the build
    // command must be made here too; otherwise the base class would answer it and the overwrite
    // options would have no effect. During apply the optional is empty and each question goes to
    // the base class.
    if (!overwrite || text != "Overwrite?") return TConsoleFrontEnd::AskYesNo(text);
    // Anything but Replace counts as a No, so the pack is kept both with --no-clobber and with no
    // option given. The two cases part later, in KeptStatus.
    packKept = overwrite->Rule() != TOverwrite::Replace;
    return !packKept;
  }
};

// Throws TSettingsError when the setting is there but cannot be read.
std::string PackPasswordForCli() {
  // A variable that is set wins, even when its text is empty. The setting is then not read at all,
  // so one that cannot be read does not stop the command.
  const char* fromEnvironment = std::getenv("TARVEX_PACK_PASSWORD");
  return fromEnvironment ? std::string(fromEnvironment) : PackPassword();
}

// Compares addresses: progress needs err to be std::cerr itself and standard error to be a
// terminal. A string stream, or standard error redirected to a file, gives null.
std::ostream* ProgressStream(std::ostream& err) {
  return &err == &std::cerr && platform::StandardErrorIsTerminal() ? &err : nullptr;
}

// Writes the status text the command left in the front end, a success to out by way of Told and a
// failure to err. No text means no line, which the dry run uses by clearing it.
int Finish(TPackCommandResult result, const TPackFrontEnd& frontEnd, std::ostream& out,
           std::ostream& err) {
  const bool done = result == TPackCommandResult::Done;
  if (!frontEnd.lastStatus.empty()) (done ? Told(out) : err) << frontEnd.lastStatus << '\n';
  return done ? ExitDone : ExitFailed;
}

// Adds the count of entries left out to what Finish does. Done with notApplied 2 prints that 2
// entries were not applied and turns ExitDone into ExitInPart; a failure tells the count too but
// keeps its own status.
int FinishApply(TPackCommandResult result, std::uint32_t notApplied, const TPackFrontEnd& frontEnd,
                std::ostream& out, std::ostream& err) {
  const int status = Finish(result, frontEnd, out, err);
  if (notApplied == 0) return status;
  err << "tarvex pack: " << notApplied << (notApplied == 1 ? " entry was" : " entries were")
      << " not applied\n";
  return status == ExitDone ? ExitInPart : status;
}

// The entries of `state` that differ from those of the archive at `olderPath` (changed or
// added), or the exit status of why there are none to pack. A name either archive holds more
// than once is told on `err`, with `inPart` set: applying the pack gives every entry of that
// name the bytes of one of them.
using TNameBytes = std::array<std::uint8_t, WarNameSize>;

// The indexes in entries refer to the newer archive. They are meant for use when status is
// ExitDone; inPart can be set along with ExitDone and means the pack is still built.
struct TChangedEntries {
  std::vector<std::int32_t> entries;
  int status = ExitDone;
  bool inPart = false;
};

TChangedEntries ChangedFrom(const std::string& olderPath, const std::string& packPath,
                            const TVarConst& state, std::ostream& out, std::ostream& err) {
  TChangedEntries changed;
  // Failure is set in advance, so each early return below reports it; the end of the function
  // changes it to ExitDone.
  changed.status = ExitFailed;
  TVarConst older;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchiveForReading(olderPath, older, frontEnd, err)) return changed;
  // The overload with an error code is needed because PACK often does not exist yet: the
  // comparison then gives false instead of throwing. It compares the files themselves, so another
  // spelling of the path or a link to OLD is noticed as well.
  std::error_code ignored;
  // Without this, a build with --force could replace the very archive it is being compared with.
  if (std::filesystem::equivalent(platform::Utf8Path(packPath), platform::Utf8Path(olderPath),
                                  ignored)) {
    err << "tarvex pack: " << packPath << " is the archive --changed-from names\n";
    return changed;
  }
  // Both directories must be wholly in their tables. Entries of OLD past its table would look as
  // if they had been added, and those of ARCHIVE past its table would be left out of the pack.
  if (older.UnreadRecords > 0 || state.UnreadRecords > 0) {
    err << "tarvex pack: " << (older.UnreadRecords > 0 ? olderPath : state.WarStream->Path())
        << ": the directory goes on past the table, so the archives cannot be compared whole\n";
    return changed;
  }
  const TArchiveComparison comparison = CompareArchives(older, state);
  changed.entries = comparison.ChangedOrAdded();
  if (changed.entries.empty()) {
    err << "tarvex pack: no entry of " << state.WarStream->Path() << " differs from " << olderPath
        << ": no pack written\n";
    return changed;
  }
  // Keyed by the whole name field, so two names count as the same only when all their bytes are
  // equal.
  std::map<TNameBytes, int> counts;
  for (std::int32_t i = 0; i < state.EntryCount; ++i)
    ++counts[state.WarEntries[static_cast<std::size_t>(i)].Name];
  std::map<TNameBytes, int> olderCounts;
  for (std::int32_t i = 0; i < older.EntryCount; ++i)
    ++olderCounts[older.WarEntries[static_cast<std::size_t>(i)].Name];
  std::map<TNameBytes, bool> told;
  for (const std::int32_t index : changed.entries) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    // operator[] creates a zero or false for a name not met before, so an added entry has an older
    // count of 0. A name that ARCHIVE holds twice and OLD once passes the test with counts 2 and
    // 1, is told at its first changed entry and is skipped at the next.
    if ((counts[record.Name] < 2 && olderCounts[record.Name] < 2) || told[record.Name]) continue;
    told[record.Name] = true;
    changed.inPart = true;
    err << "tarvex pack: " << EscapedName(record.NameText())
        << " is a name of several entries: applying the pack gives every entry of that name the "
           "same bytes\n";
  }
  changed.status = ExitDone;
  return changed;
}

int RunPack(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(PackVerb);
  std::string archive;
  std::string pack;
  std::vector<std::string> entryTexts;
  bool yes = false;
  bool all = false;
  bool dryRun = false;
  TOverwriteFlags overwrite;
  bool ignoreCase = false;
  // CLI11 then wants exactly one subcommand; a bare pack is answered with "expected build or
  // apply".
  parser.app.require_subcommand(1);
  CLI::App* build = parser.app.add_subcommand("build");
  parser.AcceptSelectors(ignoreCase, true, entryTexts, build);
  build->add_option("ARCHIVE", archive)->required();
  build->add_option("PACK", pack)->required();
  build->add_option("ENTRY", entryTexts);
  build->add_flag("--all", all);
  std::string changedFrom;
  build->add_option("--changed-from", changedFrom);
  // Shares its variable with --force. The --yes of apply is a separate flag with a variable of its
  // own.
  CLI::Option* yesToOverwrite = build->add_flag("--yes", overwrite.force);
  AddOverwriteOptions(*build, overwrite);
  // Must come after AddOverwriteOptions, which adds --no-clobber: get_option throws when the
  // option is not there.
  build->get_option("--no-clobber")->excludes(yesToOverwrite);
  CLI::App* apply = parser.app.add_subcommand("apply");
  apply->add_option("ARCHIVE", archive)->required();
  apply->add_option("PACK", pack)->required();
  apply->add_flag("--yes", yes);
  apply->add_flag("--dry-run", dryRun);
  bool addMissing = false;
  apply->add_flag("--add-missing", addMissing);
  if (auto status = parser.Parse(args, err)) return *status;
  const bool building = build->parsed();
  // CLI11 hands an option the running subcommand lacks back to its parent, which may pass it on
  // to the other subcommand.
  if (building == apply->parsed()) return UsageError(PackVerb, err, "expected build or apply");
  // Counts the ways of choosing entries, not the entries: three ENTRY operands count as 1, and
  // operands together with --all as 2. Build needs exactly 1, so giving none is refused as well.
  const int ways = (entryTexts.empty() ? 0 : 1) + (all ? 1 : 0) + (changedFrom.empty() ? 0 : 1);
  if (building && ways != 1) {
    return UsageError(PackVerb, err, "build takes ENTRY..., --all or --changed-from OLD");
  }
  // Before the archive is opened, so that a refusal leaves it alone.
  std::string password;
  try {
    password = PackPasswordForCli();
  } catch (const TSettingsError& error) {
    err << "tarvex pack: " << error.what() << '\n';
    return ExitFailed;
  }
  TVarConst state;
  TPackFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  // Apply writes ARCHIVE; build only reads it.
  if (!(building ? OpenArchiveForReading : OpenArchive)(archive, state, frontEnd, err)) {
    return ExitFailed;
  }
  // Drops any status left by opening the archive, so that Finish reports the outcome of the pack
  // command and nothing older.
  frontEnd.lastStatus.clear();
  // Stays false for build, where --yes sets overwrite.force instead.
  frontEnd.answerYes = yes;
  if (building) frontEnd.overwrite = overwrite;
  if (dryRun) frontEnd.dryRunOf = &state;
  TConsoleProgress progress(ProgressStream(err));
  // Ctrl+C stands for Escape: the command aborts at its next check point and cleans up.
  const platform::TInterruptHook interruptAsEscape;

  if (!building) {
    frontEnd.fileToOpen = pack;
    // LoadUpdatePack reports through this pointer; zero means that nothing was left out and lets
    // the status of Finish stand.
    std::uint32_t notApplied = 0;
    const TPackCommandResult result =
        LoadUpdatePack(state, frontEnd, progress, password, &notApplied,
                       addMissing ? TMissingEntries::Add : TMissingEntries::Decline);
    // A dry run's outcome is the writes it told.
    if (dryRun && result == TPackCommandResult::Done) frontEnd.lastStatus.clear();
    return FinishApply(result, notApplied, frontEnd, out, err);
  }
  std::vector<std::int32_t> selected;
  bool inPart = false;
  if (!changedFrom.empty()) {
    // ChangedFrom has already written its reason on err when the status is not ExitDone, so the
    // status is passed on without further words.
    TChangedEntries changed = ChangedFrom(changedFrom, pack, state, out, err);
    if (changed.status != ExitDone) return changed.status;
    selected = std::move(changed.entries);
    inPart = changed.inPart;
  } else if (all) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) selected.push_back(i);
  } else {
    TSelection chosen = SelectEntries(PackVerb, entryTexts, state, err, ignoreCase);
    if (chosen.status != ExitDone) return chosen.status;
    selected = std::move(chosen.entries);
  }
  frontEnd.fileToSave = pack;
  const TPackCommandResult result =
      SaveUpdatePack(state, frontEnd, progress, selected, password, HomePageUrl());
  // Comes before Finish so that a kept pack is told as kept, with the options that decide it, and
  // not as a failed command.
  if (frontEnd.packKept) {
    TellKept("pack", overwrite, pack, err);
    return KeptStatus(overwrite);
  }
  const int status = Finish(result, frontEnd, out, err);
  // A name held several times lowers a success to ExitInPart; a failed build keeps its own status.
  return status == ExitDone && inPart ? ExitInPart : status;
}
#endif

}  // namespace

// Defined in both builds, so the name and the usage text are the same in the main program and in
// the helper; what differs is the RunPack it points to.
const TVerb PackVerb{
    "pack",
    "pack build ARCHIVE PACK (ENTRY... | --all | --changed-from OLD) [--force | -n]\n"
    "pack apply ARCHIVE PACK [--yes] [--add-missing] [--dry-run]\n"
    "  build: writes the entries ENTRY... (or --all of them) of ARCHIVE, opened read-only, into\n"
    "  the Update Pack PACK. An existing PACK is replaced only with --force (or --yes, the\n"
    "  answer to \"Overwrite?\", which means the same), and only once the new pack is complete;\n"
    "  -n (--no-clobber) keeps it, says so and exits 3; without either it is kept, named with\n"
    "  the options, and the exit status is 1. With --changed-from OLD the pack holds the\n"
    "  entries of ARCHIVE that are changed or added relative to the archive OLD (those diff OLD\n"
    "  ARCHIVE tells): applied to a copy of OLD it makes every entry OLD has as in ARCHIVE, and\n"
    "  with --add-missing adds those OLD lacks. A name either archive holds more than once\n"
    "  cannot be carried so: it is told, and the exit status is 3. When nothing differs no pack\n"
    "  is written and the exit status is 1.\n"
    "  apply: replaces every entry of ARCHIVE whose name equals that of an entry in PACK. An\n"
    "  entry that must grow is appended only with --yes (the answer to \"Do you want to\n"
    "  continue?\"). Entries of names ARCHIVE does not have are left out, unless --add-missing\n"
    "  adds them after its last entry (the first of each name), once the others are in.\n"
    "  --dry-run asks and checks as the real run would, tells on standard output\n"
    "  each entry that would be written and where, and writes nothing, not even a journal.\n"
    "  The pack password is taken from the environment variable TARVEX_PACK_PASSWORD, else the\n"
    "  PackPassword setting of the desktop program (its default only when the setting is not\n"
    "  there; one that cannot be read ends the command). Ctrl+C aborts. The outcome goes to\n"
    "  standard output, a failure's to standard error. Exits 0 when the command ran to its end,\n"
    "  3 when apply ran to its end but left entries unchanged (their count goes to standard\n"
    "  error), 1 otherwise.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunPack};

}  // namespace tarvex::cli
