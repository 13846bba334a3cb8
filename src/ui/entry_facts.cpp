/*
 * Turns directory entries into what the interface shows and filters by: name tests, row orders,
 * tooltips, problem reports and hex lines. The functions keep no state and work from their
 * arguments alone. EntryTooltip draws on two of the others: it names the kind with EntryKindText,
 * then runs EntryProblems and translates what comes back, so the problem texts stay English until
 * that point.
 */
#include "ui/entry_facts.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <string_view>

#include "archive/war_dir_entry.h"
#include "support/formatting.h"
#include "support/name_pattern.h"
#include "ui/core_texts.h"
#include "ui/ui_text.h"

namespace tarvex {

bool EntryNameMatches(const QString& name, const QString& filter) {
  if (filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive)) return true;
  // The views borrow the strings' own UTF-16 data without a copy, which works because name and
  // filter outlive the call; a view of a temporary QString would dangle.
  const auto units = [](const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
  };
  // Without a wildcard the containment test above has already decided, so HoldsPattern keeps plain
  // text from being tried as a pattern.
  return HoldsPattern(units(filter)) && PatternMatches(units(filter), units(name), [](char16_t c) {
           return QChar(c).toCaseFolded().unicode();
         });
}

std::vector<std::int32_t> SortedEntryOrder(const TVarConst& state, TSortOrder order,
                                           const std::set<std::int32_t>* written) {
  // A negative count is raised to 0, since the cast to size_t would turn it into a huge length.
  // The rows start as 0, 1, 2 and so on, which lets the stable sorts leave ties in archive order:
  // sizes 5, 3, 5 give 1, 0, 2.
  std::vector<std::int32_t> rows(static_cast<std::size_t>(std::max(0, state.EntryCount)));
  std::iota(rows.begin(), rows.end(), 0);
  const auto& entries = state.WarEntries;
  auto record = [&](std::int32_t i) -> const TWarDirEntry& {
    return entries[static_cast<std::size_t>(i)];
  };
  switch (order) {
    case TSortOrder::Archive:
      break;
    case TSortOrder::Name:
      std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
        return TextOfEntryName(record(a).NameText())
                   .compare(TextOfEntryName(record(b).NameText()), Qt::CaseInsensitive) < 0;
      });
      break;
    case TSortOrder::Size:
      std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
        return record(a).Size < record(b).Size;
      });
      break;
    case TSortOrder::Kind:
      std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
        // Kinds sort by their numbers in TEntryKind, not by their translated names, so reordering
        // the enum reorders the list.
        return static_cast<int>(EntryKindOf(record(a).NameText())) <
               static_cast<int>(EntryKindOf(record(b).NameText()));
      });
      break;
    case TSortOrder::Offset:
      std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
        return record(a).Offset < record(b).Offset;
      });
      break;
    case TSortOrder::Written:
      if (written == nullptr) break;
      // Both halves stay in archive order: with four entries and only 2 written, the rows become
      // 2, 0, 1, 3.
      std::stable_partition(rows.begin(), rows.end(),
                            [&](std::int32_t a) { return written->count(a) != 0; });
      break;
  }
  return rows;
}

std::vector<std::string> EntryProblems(const TVarConst& state, std::int32_t index,
                                       std::int64_t fileSize) {
  std::vector<std::string> problems;
  if (index < 0 || index >= state.EntryCount) return problems;
  const TWarDirEntry& entry = state.WarEntries[static_cast<std::size_t>(index)];
  const std::int64_t begin = entry.Offset;
  // Summed in 64 bits, as an offset and a size near 2 GB would overflow 32. The end is exclusive,
  // so an entry ending exactly at fileSize is in bounds.
  const std::int64_t end = begin + std::int64_t{entry.Size};
  if (entry.Size < 0 || entry.Offset < 0) {
    problems.push_back("negative size or offset");
    return problems;
  }
  if (end > fileSize) problems.push_back("runs past the end of the file");
  // An empty entry holds no bytes to share, so only its offset is tested, against the file size.
  if (entry.Size == 0) return problems;
  const std::int64_t directoryEnd = std::int64_t{state.EntryCount} * std::int64_t{WarRecordSize};
  if (begin < directoryEnd) problems.push_back("overlaps the directory");
  for (std::int32_t other = 0; other < state.EntryCount; ++other) {
    if (other == index) continue;
    const TWarDirEntry& o = state.WarEntries[static_cast<std::size_t>(other)];
    if (o.Size <= 0 || o.Offset < 0) continue;
    const std::int64_t oBegin = o.Offset;
    const std::int64_t oEnd = oBegin + std::int64_t{o.Size};
    // Half-open ranges share bytes only if each begins before the other ends: 100 to 200 and 200
    // to 300 merely touch, 100 to 201 and 200 to 300 overlap. Each overlapping entry adds a text
    // of its own.
    if (begin < oEnd && oBegin < end) {
      problems.push_back("overlaps " + o.NameText());
    }
  }
  return problems;
}

QString EntryKindText(TEntryKind kind) {
  switch (kind) {
    case TEntryKind::ekBitmap:
      return QCoreApplication::translate("tarvex::EntryFacts", "BMP picture");
    case TEntryKind::ekPcx:
      return QCoreApplication::translate("tarvex::EntryFacts", "PCX picture");
    case TEntryKind::ekWave:
      return QCoreApplication::translate("tarvex::EntryFacts", "Wave sound");
    case TEntryKind::ekText:
      return QCoreApplication::translate("tarvex::EntryFacts", "Text");
    case TEntryKind::ekOther:
      break;
  }
  return QCoreApplication::translate("tarvex::EntryFacts", "Other");
}

QString EntryTooltip(const TVarConst& state, std::int32_t index, std::int64_t fileSize) {
  if (index < 0 || index >= state.EntryCount) return {};
  const TWarDirEntry& entry = state.WarEntries[static_cast<std::size_t>(index)];
  QStringList lines;
  lines << TextOfEntryName(entry.NameText());
  lines << QCoreApplication::translate("tarvex::EntryFacts", "Kind: ") +
               EntryKindText(EntryKindOf(entry.NameText()));
  lines << QCoreApplication::translate("tarvex::EntryFacts", "Size: ") +
               QString::fromStdString(FormatThousands(entry.Size)) +
               QCoreApplication::translate("tarvex::EntryFacts", " bytes");
  // The cast shows a negative offset as its 32-bit pattern, -1 as 0xffffffff.
  lines << QCoreApplication::translate("tarvex::EntryFacts", "Offset: ") +
               QString::fromStdString(FormatThousands(entry.Offset)) +
               QStringLiteral(" (0x%1)").arg(std::uint32_t(entry.Offset), 8, 16, QChar(u'0'));
  lines << QCoreApplication::translate("tarvex::EntryFacts", "Index: ") + QString::number(index);
  for (const std::string& problem : EntryProblems(state, index, fileSize)) {
    lines << QCoreApplication::translate("tarvex::EntryFacts", "Problem: ") +
                 TranslatedCoreText(TextOfEntryName(problem));
  }
  return lines.join(u'\n');
}

QString HexRowText(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  constexpr std::size_t PerRow = 16;
  QString line = QStringLiteral("%1 ").arg(offset, 8, 16, QChar(u'0')).toUpper();
  QString text;
  for (std::size_t i = 0; i < PerRow; ++i) {
    if (i == 8) line += u' ';
    if (i < bytes.size()) {
      line += QStringLiteral(" %1").arg(bytes[i], 2, 16, QChar(u'0')).toUpper();
      const std::uint8_t b = bytes[i];
      text += (b < 0x20 || (b >= 0x7F && b < 0xA0)) ? QChar(u'.') : QChar(char16_t(b));
    } else {
      // Three blanks stand for each missing byte, so the text of a short last row still lines up
      // with the rows above.
      line += QStringLiteral("   ");
    }
  }
  return line + QStringLiteral("  ") + text;
}

}  // namespace tarvex
