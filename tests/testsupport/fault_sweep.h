#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/var_const.h"
#include "testsupport/fake_front_end.h"

namespace tarvex::testing {

// A change of the open archive; true when it reports that it wrote.
using TArchiveChange = std::function<bool(TVarConst& state, TFakeFrontEnd& frontEnd)>;

enum class TSweepCheck {
  WholeArchive,  // one transaction: the archive is the old one or the new one
  EachEntry,     // one transaction per entry (a pack): each entry is old or new, nothing else moved
};

// Runs `change` on the archive `original`, written as `archivePath` and opened, once without a
// fault to learn the archive it makes and how many writes and syncs it takes. Then, for every one
// of those, again on a fresh copy with that operation failing once, failing with all after it,
// and with the process killed there (in a child). After each run the archive is opened again: it
// must be exactly the old archive or exactly the new one, with no journal left, and a run that
// reported success (or failure) must have left the new (or old) one. With EachEntry, every record
// with its entry's bytes must be the old or the new one, and every other byte of the old archive
// unchanged. Returns the number of fault points found; failures are reported through gtest.
// `prepare`, when given, runs first in the same session with no fault armed (a change that Undo
// then puts back); the archive it leaves is the old one.
std::uint64_t SweepFaults(const std::string& archivePath, const std::vector<std::uint8_t>& original,
                          const TArchiveChange& change,
                          TSweepCheck check = TSweepCheck::WholeArchive,
                          const TArchiveChange& prepare = {});

}  // namespace tarvex::testing
