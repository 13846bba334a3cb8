#pragma once

// A whole process timed from its start to its end, with its peak memory, the same way for our
// command-line tool and for every peer tool.

#include <string>
#include <vector>

namespace tarvex::bench {

struct TChildRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;  // started, and exited with 0
};

// Runs `tool` (its program and arguments) in `folder`, output discarded. The peak comes from GNU
// time, which forks the tool from its own small process: a child spawned from a large benchmark
// would inherit that one's peak in its own figure. The time includes GNU time's own start, the
// same for every side.
TChildRun RunChild(const std::vector<std::string>& tool, const std::string& folder);

// A fresh folder with the prefix "tarvex-bench-" in TARVEX_BENCH_DIR when that is set, else in
// the temporary folder.
std::string MakeBenchFolder();

}  // namespace tarvex::bench
