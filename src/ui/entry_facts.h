#pragma once

#include <QString>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "archive/var_const.h"

namespace tarvex {

// Whether an entry name passes the list's filter: an empty filter passes every name, and so does
// a name the filter is a part of; a filter with "*", "?" or "[" is besides a pattern for the whole
// name, as the command line reads one (see PatternMatches); all without regard to case.
bool EntryNameMatches(const QString& name, const QString& filter);

// The orders the list can show its rows in. Whatever the order, a row stands for its entry's
// index in the directory, which the order never changes.
enum class TSortOrder { Archive, Name, Size, Kind, Offset, Written };

// The entry indices 0 to EntryCount - 1 in `order`; entries that compare equal keep their
// archive order. By Written, the entries in `written` come first.
std::vector<std::int32_t> SortedEntryOrder(const TVarConst& state, TSortOrder order,
                                           const std::set<std::int32_t>* written = nullptr);

// The kind as the list's tooltip and Details view name it ("BMP picture", "Text", ...).
QString EntryKindText(TEntryKind kind);

// What is wrong with entry `index` as the directory describes it: bytes past the end of a file
// of `fileSize` bytes, bytes inside the directory, bytes shared with another entry (by name).
std::vector<std::string> EntryProblems(const TVarConst& state, std::int32_t index,
                                       std::int64_t fileSize);

// The list row's tooltip: kind, size, offset and the problems, one a line.
QString EntryTooltip(const TVarConst& state, std::int32_t index, std::int64_t fileSize);

// One line of the hex view: the offset (8 hex digits), up to 16 bytes in hex, then the same bytes
// as Latin-1 text with control characters shown as ".".
QString HexRowText(std::span<const std::uint8_t> bytes, std::uint64_t offset);

}  // namespace tarvex
