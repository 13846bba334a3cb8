#include <cstdlib>
#include <iostream>
#include <ostream>

#include "cli/console_front_end.h"
#include "cli/verbs.h"
#include "packs/pack_commands.h"
#include "platform/platform.h"
#include "support/settings.h"

namespace tarvex::cli {

namespace {

// The percentage on standard error while it is a terminal; nothing otherwise.
class TConsolePackProgress : public TPackProgress {
 public:
  explicit TConsolePackProgress(std::ostream* out) : out_(out) {}

  void BeginProgress() override { shown_ = false; }
  void EndProgress() override {
    if (out_ && shown_) *out_ << '\n' << std::flush;
  }
  void ShowPercent(std::uint8_t percent) override {
    if (!out_) return;
    *out_ << '\r' << PercentText(percent) << std::flush;
    shown_ = true;
  }
  void LetEventsThrough() override {}
  bool EscapePressed() override { return platform::TInterruptHook::TakeInterrupt(); }

 private:
  std::ostream* out_;
  bool shown_ = false;
};

class TPackFrontEnd : public TConsoleFrontEnd {
 public:
  using TConsoleFrontEnd::TConsoleFrontEnd;
  std::optional<std::string> fileToSave;
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return fileToSave;
  }
};

std::string PackPasswordForCli() {
  const char* fromEnvironment = std::getenv("TARVEX_PACK_PASSWORD");
  return fromEnvironment ? std::string(fromEnvironment) : PackPassword();
}

std::ostream* ProgressStream(std::ostream& err) {
  return &err == &std::cerr && platform::StandardErrorIsTerminal() ? &err : nullptr;
}

int Finish(TPackCommandResult result, const TPackFrontEnd& frontEnd, std::ostream& out) {
  if (!frontEnd.lastStatus.empty()) out << frontEnd.lastStatus << '\n';
  return result == TPackCommandResult::Done ? 0 : 1;
}

// The pack ran to its end, but UpdateWARfromStream declined some of its entries.
constexpr int DoneInPart = 3;

int FinishApply(TPackCommandResult result, std::uint32_t notApplied, const TPackFrontEnd& frontEnd,
                std::ostream& out, std::ostream& err) {
  const int status = Finish(result, frontEnd, out);
  if (notApplied == 0) return status;
  err << "tarvex pack: " << notApplied << (notApplied == 1 ? " entry was" : " entries were")
      << " not applied\n";
  return status == 0 ? DoneInPart : status;
}

int RunPack(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  bool yes = false;
  bool all = false;
  for (const std::string& arg : args) {
    if (arg == "--yes") {
      yes = true;
    } else if (arg == "--all") {
      all = true;
    } else if (arg.starts_with("--")) {
      return UsageError(PackVerb, err, "unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || (positional[0] != "build" && positional[0] != "apply")) {
    return UsageError(PackVerb, err, "expected build or apply");
  }
  const bool build = positional[0] == "build";
  if (positional.size() < 3 || (!build && positional.size() != 3) || (!build && all)) {
    return UsageError(
        PackVerb, err,
        build ? "expected build ARCHIVE PACK INDEX... or --all" : "expected apply ARCHIVE PACK");
  }
  TVarConst state;
  TPackFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(positional[1], state, frontEnd, err)) return 1;
  frontEnd.lastStatus.clear();
  frontEnd.answerYes = yes;
  TConsolePackProgress progress(ProgressStream(err));
  // Ctrl+C stands for Escape: the command aborts at its next check point and cleans up.
  const platform::TInterruptHook interruptAsEscape;

  if (!build) {
    frontEnd.fileToOpen = positional[2];
    std::uint32_t notApplied = 0;
    const TPackCommandResult result =
        LoadUpdatePack(state, frontEnd, progress, PackPasswordForCli(), &notApplied);
    return FinishApply(result, notApplied, frontEnd, out, err);
  }
  std::vector<std::int32_t> selected;
  if (all) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) selected.push_back(i);
  }
  for (std::size_t i = 3; i < positional.size(); ++i) {
    const auto index = EntryIndexArg(PackVerb, positional[i], state, err);
    if (!index) return 1;
    selected.push_back(*index);
  }
  frontEnd.fileToSave = positional[2];
  return Finish(
      SaveUpdatePack(state, frontEnd, progress, selected, PackPasswordForCli(), HomePageUrl()),
      frontEnd, out);
}

}  // namespace

const TVerb PackVerb{
    "pack",
    "pack build ARCHIVE PACK INDEX... [--all] [--yes]\n"
    "pack apply ARCHIVE PACK [--yes]\n"
    "  build: writes the entries INDEX... (or --all of them) of ARCHIVE into the Update Pack\n"
    "  PACK. When PACK exists it is replaced only with --yes (the answer to \"Overwrite?\"), and\n"
    "  only once the new pack is complete.\n"
    "  apply: replaces every entry of ARCHIVE whose name equals that of an entry in PACK. An\n"
    "  entry that must grow is appended only with --yes (the answer to \"Do you want to\n"
    "  continue?\").\n"
    "  The pack password is taken from the environment variable TARVEX_PACK_PASSWORD, else the\n"
    "  PackPassword setting of the desktop program. Ctrl+C aborts. The outcome goes to standard "
    "output; the exit status is 0\n"
    "  when the command ran to its end, 3 when apply ran to its end but left entries unchanged\n"
    "  (their count goes to standard error), 1 otherwise.\n",
    RunPack};

}  // namespace tarvex::cli
