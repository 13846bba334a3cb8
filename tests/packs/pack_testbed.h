#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/var_const.h"
#include "fake_pack_progress.h"
#include "testsupport/fake_front_end.h"
#include "testsupport/temp_dir.h"

namespace tarvex::testing {

inline constexpr const char* TestPassword = "QqVvBbXxJjHhGgYy";

// A folder with an archive opened as the Open command opens it, a fake front end and a fake
// progress display.
struct TPackTestbed {
  TTempDir dir;
  TVarConst state{dir.path()};
  TFakeFrontEnd frontEnd;
  TFakePackProgress progress;

  // Writes `entries` as `name` in the folder and opens it; returns its path.
  std::string OpenArchive(const std::vector<TNewEntry>& entries,
                          const std::string& name = "WAR.DIR");
  std::string OpenArchiveBytes(const std::vector<std::uint8_t>& bytes,
                               const std::string& name = "WAR.DIR");

  // Builds a pack of `selected` at `packPath`; expects the command to run to its end.
  void BuildPack(const std::vector<std::int32_t>& selected, const std::string& packPath);

  // The names in the folder, sorted.
  std::vector<std::string> FolderNames() const;
};

// A pseudo-random run of bytes, the same for the same seed.
std::vector<std::uint8_t> SampleBytes(std::size_t count, std::uint32_t seed);

// Runs a shell command; returns its exit status (-1 when it could not run).
int RunShell(const std::string& command);

// A test name from a case's description: letters and digits kept, the rest "_".
std::string CaseName(const std::string& what);

// For INSTANTIATE_TEST_SUITE_P over cases with a `what`.
struct TNameByWhat {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.what);
  }
};

// True when `tool` is on the PATH.
bool HaveTool(const std::string& tool);

}  // namespace tarvex::testing
