#include "testsupport/fault_sweep.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "support/fault_points.h"
#include "support/file_io.h"
#include "support/stream_error.h"
#include "testsupport/temp_dir.h"

namespace tarvex::testing {

namespace {

using faults::TFault;

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// Opens the archive afresh (which plays back a journal left behind) and returns its bytes.
std::vector<std::uint8_t> Reopened(const std::string& path) {
  TVarConst state(FolderOf(path));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  EXPECT_TRUE(state.WarStream) << frontEnd.status();
  state.WarStream.reset();
  return ReadFileBytes(path);
}

// Runs the change in this process; nothing when it threw.
std::optional<bool> RunHere(const std::string& path, const TArchiveChange& change) {
  TVarConst state(FolderOf(path));
  TFakeFrontEnd frontEnd;
  OpenWarDIR(state, frontEnd, path);
  try {
    return change(state, frontEnd);
  } catch (const StreamError&) {
    return std::nullopt;
  }
}

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::FailOnce:
      return "failing once";
    case TFault::FailFromHere:
      return "failing from here on";
    case TFault::Kill:
      return "killed";
    case TFault::None:
      break;
  }
  return "none";
}

}  // namespace

std::uint64_t SweepFaults(const std::string& archivePath, const std::vector<std::uint8_t>& original,
                          const TArchiveChange& change) {
  const std::string journal = JournalPathFor(archivePath);
  WriteFileBytes(archivePath, original);
  faults::Disarm();
  const std::optional<bool> clean = RunHere(archivePath, change);
  const std::uint64_t points = faults::PointsPassed();
  EXPECT_TRUE(clean.has_value() && *clean) << "the change without a fault did not write";
  const std::vector<std::uint8_t> changed = ReadFileBytes(archivePath);
  EXPECT_NE(changed, original) << "the change changed nothing";
  EXPECT_FALSE(FileExists(journal));

  for (std::uint64_t step = 1; step <= points; ++step) {
    for (TFault fault : {TFault::FailOnce, TFault::FailFromHere, TFault::Kill}) {
      SCOPED_TRACE(std::string(FaultName(fault)) + " at write or sync " + std::to_string(step) +
                   " of " + std::to_string(points));
      WriteFileBytes(archivePath, original);
      RemoveFileIfPresent(journal);
      std::optional<bool> reported;
      if (fault == TFault::Kill) {
        const pid_t child = ::fork();
        if (child < 0) {
          ADD_FAILURE() << "fork failed";
          return points;
        }
        if (child == 0) {
          faults::Arm(step, fault);
          RunHere(archivePath, change);
          ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      } else {
        faults::Arm(step, fault);
        reported = RunHere(archivePath, change);
        faults::Disarm();
        if (fault == TFault::FailOnce) {
          // The journal is gone at once: the write either committed or was rolled back.
          EXPECT_FALSE(FileExists(journal));
          EXPECT_EQ(ReadFileBytes(archivePath), reported.value_or(false) ? changed : original);
        }
      }
      const std::vector<std::uint8_t> after = Reopened(archivePath);
      EXPECT_FALSE(FileExists(journal));
      EXPECT_TRUE(after == original || after == changed) << "the archive is torn";
      if (reported.has_value()) {
        EXPECT_EQ(after, *reported ? changed : original) << "the outcome was misreported";
      } else if (fault != TFault::Kill) {
        EXPECT_EQ(after, original) << "a failed write left its change";
      }
    }
  }
  faults::Disarm();
  return points;
}

}  // namespace tarvex::testing
