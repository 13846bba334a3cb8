#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/var_const.h"

namespace tarvex {

// What a problem is. Every kind but the notes (IsNote) loses or hides bytes of an entry.
enum class TProblemKind {
  CutShort,       // a record cut short by the end of the file
  NoArchive,      // see IsNoArchive
  Negative,       // a negative Size or Offset
  PastEnd,        // bytes past the end of the file
  OverDirectory,  // bytes inside the directory table
  Overlapping,    // entries sharing some of their bytes
  Twins,          // entries sharing all of them: a copy keeps them so
  Unused,         // bytes no entry uses: a compacted copy drops them
  TableFull,      // the directory goes on past the table: the rest is not checked
  PictureHeader,  // a picture whose header its reader refuses
};

// The word a script sees for `kind`: "cut-short", "no-archive", "negative", "past-end",
// "over-directory", "overlapping", "twins", "unused", "table-full", "picture-header".
const char* ProblemKindWord(TProblemKind kind);

// Twins, unused bytes and a table too short for the directory: worth knowing, but every byte of
// every entry read is where its record says and nobody else's.
bool IsNote(TProblemKind kind);

// One thing wrong with an open archive, as one line of text.
struct TArchiveProblem {
  TProblemKind kind = TProblemKind::NoArchive;
  // The entries it concerns (none for the file as a whole), lowest first.
  std::vector<std::int32_t> entries;
  std::string text;
  std::int64_t bytes = 0;  // how many, for Unused
  bool operator==(const TArchiveProblem&) const = default;
};

// What the layout of the open archive's table and bytes shows, in this order: a record cut short
// by the end of the file; IsNoArchive;
// per entry, a negative Size or Offset, bytes past the end of the file, bytes inside the
// directory (DirectoryEnd); entries whose bytes overlap (the same Offset and Size: twins); runs
// of bytes no entry and no record uses, unless the directory has records the table could not
// hold: then one TableFull instead. Reads nothing but the file's size and the table in memory.
std::vector<TArchiveProblem> CheckArchiveLayout(const TVarConst& state);

// No entry, and more or less in the file than the one record that ends an empty table: whatever
// the file is, it is no archive of the game.
bool IsNoArchive(const TVarConst& state, std::int64_t fileSize);

// Where the directory table ends: DirectoryEnd, cut to the file's size.
std::int64_t DirectoryTableEnd(const TVarConst& state, std::int64_t fileSize);

// True when entry `index` lies wholly inside a file of `fileSize` bytes, so that it can be read.
bool EntryReadable(const TWarDirEntry& record, std::int64_t fileSize);

}  // namespace tarvex
