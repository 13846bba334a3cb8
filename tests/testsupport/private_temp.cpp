// Linked into every test program: each runs with a temporary folder of its own. CTest runs many
// test programs at once, and the working file has one fixed name in the user's temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TPrivateTempFolder {
 public:
  TPrivateTempFolder() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "tarvex-test-run-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    ::setenv("TMPDIR", path_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~TPrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

 private:
  std::string path_;
};

const TPrivateTempFolder folder;

}  // namespace
