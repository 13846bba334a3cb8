#pragma once

// Targets whose seeds are made in code write them when run as `fuzz_NAME -write_seeds=FOLDER`:
// from LLVMFuzzerInitialize, before libFuzzer reads its own flags, and then the process ends.
// The seeds are thus made by the fuzz build itself; fuzz/corpus/NAME.seeds.sh asks for them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_io.h"

namespace tarvex::fuzzing {

// Makes the folder, calls `write(folder)` and exits when the arguments ask for seeds; returns
// otherwise. A seed that cannot be written ends the process with status 1.
template <typename TWrite>
void WriteSeedsIfAsked(int argc, char** argv, TWrite write) {
  constexpr std::string_view Flag = "-write_seeds=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, Flag.size()) != Flag) continue;
    const std::string folder(arg.substr(Flag.size()));
    try {
      std::filesystem::create_directories(folder);
      write(folder);
    } catch (...) {
      std::fprintf(stderr, "Cannot write the seeds into %s\n", folder.c_str());
      std::exit(1);
    }
    std::exit(0);
  }
}

inline void WriteSeed(const std::string& folder, const std::string& name,
                      const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(folder + "/" + name, bytes);
}

}  // namespace tarvex::fuzzing
