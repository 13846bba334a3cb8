#pragma once

// The fuzz targets hand their input to the readers as a file: one private folder per process.

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace tarvex::fuzzing {

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/tarvex-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace tarvex::fuzzing
