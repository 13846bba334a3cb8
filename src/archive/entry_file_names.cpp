/*
 * Keeps the file names of one command distinct by storing the case-folded form of each taken name
 * in one set, which Taken, Take and TakeFor share.
 */
#include "archive/entry_file_names.h"

#include <algorithm>

#include "support/name_pattern.h"

namespace tarvex {

namespace {

std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), FoldAscii);
  return name;
}

}  // namespace

bool TEntryFileNames::Taken(const std::string& fileName) const {
  return taken_.count(Folded(fileName)) != 0;
}

void TEntryFileNames::Take(const std::string& fileName) {
  taken_.insert(Folded(fileName));
}

std::string TEntryFileNames::TakeFor(const std::string& fileName, std::int32_t index,
                                     std::string_view suffix) {
  // A suffix the name does not end in is dropped, so the index goes at the very end.
  if (!fileName.ends_with(suffix)) suffix = {};
  std::string stem = fileName.substr(0, fileName.size() - suffix.size());
  std::string name = fileName;
  // With index 7, TITLE.BMP becomes TITLE.BMP.7, then TITLE.BMP.7.7 if that is taken too.
  while (Taken(name)) {
    stem += "." + std::to_string(index);
    name = stem + std::string(suffix);
  }
  Take(name);
  return name;
}

}  // namespace tarvex
