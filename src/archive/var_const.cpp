/*
 * Sets up the program's shared state: the working file's path and a replaceable query for free
 * disk space.
 */
#include "archive/var_const.h"

#include <filesystem>
#include <system_error>

#include "support/folders.h"

namespace tarvex {

namespace {

std::optional<std::uint64_t> DiskFreeSpace(const std::string& path) {
  std::error_code error;
  auto info = std::filesystem::space(path, error);
  // The library reports an unknown amount as all ones, which would otherwise pass for enormous
  // free space.
  if (error || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

}  // namespace

TVarConst::TVarConst(std::optional<std::string> tempDirectory)
    : WorkFile((tempDirectory ? WithTrailingSeparator(*tempDirectory) : WorkFolder()) +
               WorkFileName),
      FreeSpaceOf(DiskFreeSpace) {}

TVarConst& VarConst() {
  static TVarConst instance;
  return instance;
}

}  // namespace tarvex
