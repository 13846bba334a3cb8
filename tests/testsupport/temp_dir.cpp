/*
 * Gives tests a unique temporary folder and whole-file reads and writes in binary. Paths are UTF-8
 * strings, turned into native paths where a file is touched. Failures to create, open or write
 * throw, so a broken setup stops the test.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/platform.h"

namespace tarvex::testing {

TTempDir::TTempDir() {
  path_ =
      platform::MakeUniqueFolder(platform::Utf8Of(platform::TemporaryFolder() / "tarvex-test-"));
  // When this throws, the destructor does not run, so remove_all is never given the empty path.
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(platform::Utf8Path(path_), ignored);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(platform::Utf8Path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Truncation matters when a shorter file replaces a longer one: no old tail is left.
  std::ofstream out(platform::Utf8Path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> BytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string SharedFixturesFolder() {
  const std::string folder = TARVEX_SHARED_FIXTURES;
  return std::filesystem::is_directory(folder) ? folder : std::string();
}

}  // namespace tarvex::testing
