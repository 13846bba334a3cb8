#include <ostream>

#include "cli/verbs.h"

// Built twice: with TARVEX_PACK_IN_HELPER for tarvex itself, which leaves the verb to the helper
// program and so needs no Qt (the settings store is read with Qt Core); without it for the helper
// and the tests.
#ifdef TARVEX_PACK_IN_HELPER
#include "cli/helper_program.h"
#else
#include <cstdlib>
#include <iostream>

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
int RunPack(VerbArgs args, std::ostream& out, std::ostream& err) {
  return RunInHelper(PackHelper, PackVerb, args, out, err);
}
#else

class TPackFrontEnd : public TConsoleFrontEnd {
 public:
  using TConsoleFrontEnd::TConsoleFrontEnd;
  std::optional<std::string> fileToSave;
  // Build's one question, "Overwrite?", is answered by the rule for existing files.
  std::optional<TOverwriteFlags> overwrite;
  bool packKept = false;
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return fileToSave;
  }
  bool AskYesNo(const std::string& text) override {
    if (!overwrite || text != "Overwrite?") return TConsoleFrontEnd::AskYesNo(text);
    packKept = overwrite->Rule() != TOverwrite::Replace;
    return !packKept;
  }
};

// Throws TSettingsError when the setting is there but cannot be read.
std::string PackPasswordForCli() {
  const char* fromEnvironment = std::getenv("TARVEX_PACK_PASSWORD");
  return fromEnvironment ? std::string(fromEnvironment) : PackPassword();
}

std::ostream* ProgressStream(std::ostream& err) {
  return &err == &std::cerr && platform::StandardErrorIsTerminal() ? &err : nullptr;
}

int Finish(TPackCommandResult result, const TPackFrontEnd& frontEnd, std::ostream& out,
           std::ostream& err) {
  const bool done = result == TPackCommandResult::Done;
  if (!frontEnd.lastStatus.empty()) (done ? Told(out) : err) << frontEnd.lastStatus << '\n';
  return done ? ExitDone : ExitFailed;
}

int FinishApply(TPackCommandResult result, std::uint32_t notApplied, const TPackFrontEnd& frontEnd,
                std::ostream& out, std::ostream& err) {
  const int status = Finish(result, frontEnd, out, err);
  if (notApplied == 0) return status;
  err << "tarvex pack: " << notApplied << (notApplied == 1 ? " entry was" : " entries were")
      << " not applied\n";
  return status == ExitDone ? ExitInPart : status;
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
  parser.app.require_subcommand(1);
  CLI::App* build = parser.app.add_subcommand("build");
  parser.AcceptSelectors(ignoreCase, true, entryTexts, build);
  build->add_option("ARCHIVE", archive)->required();
  build->add_option("PACK", pack)->required();
  build->add_option("ENTRY", entryTexts);
  build->add_flag("--all", all);
  CLI::Option* yesToOverwrite = build->add_flag("--yes", overwrite.force);
  AddOverwriteOptions(*build, overwrite);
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
  if (building && entryTexts.empty() == !all) {
    return UsageError(PackVerb, err, "build takes ENTRY... or --all");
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
  frontEnd.lastStatus.clear();
  frontEnd.answerYes = yes;
  if (building) frontEnd.overwrite = overwrite;
  if (dryRun) frontEnd.dryRunOf = &state;
  TConsoleProgress progress(ProgressStream(err));
  // Ctrl+C stands for Escape: the command aborts at its next check point and cleans up.
  const platform::TInterruptHook interruptAsEscape;

  if (!building) {
    frontEnd.fileToOpen = pack;
    std::uint32_t notApplied = 0;
    const TPackCommandResult result =
        LoadUpdatePack(state, frontEnd, progress, password, &notApplied,
                       addMissing ? TMissingEntries::Add : TMissingEntries::Decline);
    // A dry run's outcome is the writes it told.
    if (dryRun && result == TPackCommandResult::Done) frontEnd.lastStatus.clear();
    return FinishApply(result, notApplied, frontEnd, out, err);
  }
  std::vector<std::int32_t> selected;
  if (all) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) selected.push_back(i);
  } else {
    TSelection chosen = SelectEntries(PackVerb, entryTexts, state, err, ignoreCase);
    if (chosen.status != ExitDone) return chosen.status;
    selected = std::move(chosen.entries);
  }
  frontEnd.fileToSave = pack;
  const TPackCommandResult result =
      SaveUpdatePack(state, frontEnd, progress, selected, password, HomePageUrl());
  if (frontEnd.packKept) {
    TellKept("pack", overwrite, pack, err);
    return KeptStatus(overwrite);
  }
  return Finish(result, frontEnd, out, err);
}
#endif

}  // namespace

const TVerb PackVerb{
    "pack",
    "pack build ARCHIVE PACK (ENTRY... | --all) [--force | -n]\n"
    "pack apply ARCHIVE PACK [--yes] [--add-missing] [--dry-run]\n"
    "  build: writes the entries ENTRY... (or --all of them) of ARCHIVE, opened read-only, into\n"
    "  the Update Pack PACK. An existing PACK is replaced only with --force (or --yes, the\n"
    "  answer to \"Overwrite?\", which means the same), and only once the new pack is complete;\n"
    "  -n (--no-clobber) keeps it, says so and exits 3; without either it is kept, named with\n"
    "  the options, and the exit status is 1.\n"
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
