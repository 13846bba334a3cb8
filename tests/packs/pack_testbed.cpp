/*
 * Implements the shared helpers of the pack tests: opening a built archive, running the save
 * command against fakes, and making repeatable bytes, shell calls and test names. The archive must
 * be opened before BuildPack, which works on the state that opening filled.
 */
#include "pack_testbed.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "archive/open_archive.h"
#include "packs/pack_commands.h"

namespace tarvex::testing {

std::string TPackTestbed::OpenArchive(const std::vector<TNewEntry>& entries,
                                      const std::string& name) {
  return OpenArchiveBytes(BuildWarArchive(entries), name);
}

std::string TPackTestbed::OpenArchiveBytes(const std::vector<std::uint8_t>& bytes,
                                           const std::string& name) {
  const std::string path = dir.file(name);
  WriteFileBytes(path, bytes);
  OpenWarDIR(state, frontEnd, path);
  return path;
}

void TPackTestbed::BuildPack(const std::vector<std::int32_t>& selected,
                             const std::string& packPath) {
  // The answer to the save dialog is queued first, because the command takes its path from the
  // front end.
  frontEnd.saveFiles.push_back(packPath);
  ASSERT_EQ(SaveUpdatePack(state, frontEnd, progress, selected, TestPassword, DefaultHomePageUrl),
            TPackCommandResult::Done);
}

std::vector<std::string> TPackTestbed::FolderNames() const {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(item.path().filename().string());
  }
  // directory_iterator gives names in no specified order, so they are sorted to be comparable with
  // a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> SampleBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  // Keeps the low 8 bits of each output. The standard fixes mt19937's sequence, so a seed gives
  // the same bytes on every platform.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
#ifdef _WIN32
  // Windows' system() gives the command's exit status itself.
  return status;
#else
  // system() returns a wait status here, not an exit code. A command ended by a signal has no exit
  // code and also gives -1.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}

std::string CaseName(const std::string& what) {
  std::string name;
  // The cast matters because isalnum is undefined for negative char values. Descriptions that
  // differ only in punctuation give equal names, which GoogleTest rejects within one suite.
  for (char c : what) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

bool HaveTool(const std::string& tool) {
  return RunShell("command -v " + tool + " >/dev/null 2>&1") == 0;
}

}  // namespace tarvex::testing
