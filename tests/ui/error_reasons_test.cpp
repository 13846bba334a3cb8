#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/fault_points.h"
#include "testsupport/archive_files.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

class ErrorReasonsTest : public TWindowTest {};

// The error box gives the system's reason after the text, so that a full disk, a FIFO in the
// file's place and a missing folder each read as what they are; the user's file stays.
TEST_F(ErrorReasonsTest, TheErrorBoxSaysWhyAnExtractFailed) {
  OpenArchive({{"A.DAT", BytesOf("aaa")}});
  const std::string fifo = temp.file("FIFO.DAT");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string own = temp.file("OWN.DAT");
  WriteFileBytes(own, BytesOf("the user's own file"));
  const struct {
    std::string target;
    bool diskFull;
    std::string text;
  } cases[] = {
      {fifo, false,
       "Cannot create file " + fifo + ": it is not a regular file (a device, a FIFO or a socket)"},
      {own, true, "Cannot create file " + own + ": no space left on device."},
      {temp.file("missing/A.DAT"), false,
       "Cannot create file " + temp.file("missing/A.DAT") + ": no such file or directory."},
  };
  for (const auto& c : cases) {
    ClickRow(0);
    services->errors.clear();
    services->saveFiles.push_back(QString::fromStdString(c.target));
    if (c.diskFull) faults::Arm(1, faults::TFault::FailFromHere);
    window->Command([this] { window->M_ExtractSelectedFiles->trigger(); });
    faults::Disarm();
    ASSERT_EQ(services->errors.size(), 1) << c.target;
    EXPECT_EQ(services->errors[0].toStdString(), "Tarvanix DATA EX by Ostrel: " + c.text);
  }
  EXPECT_EQ(ReadFileBytes(own), BytesOf("the user's own file"));
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace tarvex::testing
