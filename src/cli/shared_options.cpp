/*
 * Keeps one loudness for the whole process and sends each message either to the caller's stream or
 * to a sink that discards it. The loudness is looked up at each call, so it has to be set before a
 * verb starts to print.
 */
#include "cli/shared_options.h"

#include <ostream>
#include <streambuf>

#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

TLoudness loudness = TLoudness::Normal;

// Reports success for all it discards, so the stream over it does not go bad; not_eof keeps
// overflow from returning the value that means failure.
class TNullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::ostream& Dropped() {
  static TNullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

}  // namespace

TLoudness Loudness() {
  return loudness;
}

void SetLoudness(TLoudness to) {
  loudness = to;
}

std::ostream& Told(std::ostream& stream) {
  return loudness == TLoudness::Quiet ? Dropped() : stream;
}

std::ostream& Detail(std::ostream& stream) {
  return loudness == TLoudness::Verbose ? stream : Dropped();
}

void AddOverwriteOptions(CLI::App& app, TOverwriteFlags& flags) {
  CLI::Option* force = app.add_flag("--force", flags.force);
  app.add_flag("-n,--no-clobber", flags.noClobber)->excludes(force);
}

void TellKept(std::string_view verb, const TOverwriteFlags& flags, const std::string& path,
              std::ostream& err) {
  if (flags.Rule() == TOverwrite::Skip) {
    Told(err) << "tarvex " << verb << ": " << path << " exists; skipped\n";
  } else {
    // Bypasses Told, because a refusal is an error and must show even with -q.
    err << "tarvex " << verb << ": " << path << " exists; --force replaces it, -n skips it\n";
  }
}

int KeptStatus(const TOverwriteFlags& flags) {
  return flags.Rule() == TOverwrite::Skip ? ExitInPart : ExitFailed;
}

}  // namespace tarvex::cli
