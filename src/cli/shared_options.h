#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>
#include <string_view>

#include "support/file_io.h"

namespace tarvex::cli {

// How much a verb tells besides its data: -q leaves only errors on standard error and drops the
// lines that say what was done; --verbose adds what the core says along the way.
enum class TLoudness { Quiet, Normal, Verbose };
TLoudness Loudness();
void SetLoudness(TLoudness loudness);

// `stream` for a line that says what was done; a stream that drops it with -q.
std::ostream& Told(std::ostream& stream);
// `stream` with --verbose; otherwise a stream that drops everything.
std::ostream& Detail(std::ostream& stream);

// The one rule for files written outside the archive: a file already there is replaced only with
// --force; -n (--no-clobber) keeps it and says so, and the verb exits 3; without either it is
// kept too, and the verb exits 1 naming the file and the options.
enum class TOverwrite { Refuse, Replace, Skip };

struct TOverwriteFlags {
  bool force = false;
  bool noClobber = false;
  TOverwrite Rule() const {
    return force ? TOverwrite::Replace : noClobber ? TOverwrite::Skip : TOverwrite::Refuse;
  }
  TExisting Existing() const {
    return Rule() == TOverwrite::Replace ? TExisting::Replace : TExisting::Keep;
  }
};

// --force and -n/--no-clobber, which exclude each other.
void AddOverwriteOptions(CLI::App& app, TOverwriteFlags& flags);

// Says on `err` that `path` was kept: "tarvex VERB: PATH exists; --force replaces it, -n skips
// it" (nothing with -n and -q but the exit status).
void TellKept(std::string_view verb, const TOverwriteFlags& flags, const std::string& path,
              std::ostream& err);
// The exit status of a verb that kept a file: 1 when it refused, 3 when it was told to skip.
int KeptStatus(const TOverwriteFlags& flags);

}  // namespace tarvex::cli
