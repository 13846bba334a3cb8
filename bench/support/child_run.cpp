/*
 * Spawns a command under GNU time, waits for it to end and gathers wall time, peak memory and
 * success into one result. The peak comes back through a fixed file name in the caller's folder,
 * so runs that share a folder must not overlap.
 */
#include "child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace tarvex::bench {

TChildRun RunChild(const std::vector<std::string>& tool, const std::string& folder) {
  const std::string peakFile = folder + "/child-peak.txt";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  args.insert(args.end(), tool.begin(), tool.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop and outlive
  // the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  TChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
      // GNU time exits with the tool's own status, so a failing tool leaves ok false too.
      run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      double peakKiB = 0;
      std::ifstream(peakFile) >> peakKiB;
      // GNU time's %M is in KiB: 2048 becomes 2 MiB.
      run.peakMiB = peakKiB / 1024.0;
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string MakeBenchFolder() {
  const char* chosen = std::getenv("TARVEX_BENCH_DIR");
  const std::filesystem::path base =
      chosen != nullptr ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
  std::string pattern = (base / "tarvex-bench-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern then holds the created folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace tarvex::bench
