/*
 * Adds to the layout problems of an open archive those found in the headers of its BMP and PCX
 * entries. Each entry's name picks the format, and that format's header check then judges the
 * first bytes of the data.
 */
#include "cli/archive_report.h"

#include <algorithm>

#include "archive/entry_data.h"

namespace tarvex::cli {

const TPictureFormat* PictureFormatOfEntry(const std::string& name) {
  switch (EntryKindOf(name)) {
    case TEntryKind::ekBitmap:
      return &PictureFormatOf(TPictureKind::Bmp);
    case TEntryKind::ekPcx:
      return &PictureFormatOf(TPictureKind::Pcx);
    default:
      return nullptr;
  }
}

std::vector<TArchiveProblem> ArchiveProblems(TVarConst& state) {
  std::vector<TArchiveProblem> problems = CheckArchiveLayout(state);
  const std::int64_t fileSize = state.WarStream->Size();
  std::vector<std::uint8_t> head;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(i)];
    const TPictureFormat* format = PictureFormatOfEntry(record.NameText());
    // Unreadable records must be skipped before the read below: a ReadExactlyAt that throws would
    // end the whole report and lose the problems already gathered.
    if (format == nullptr || !EntryReadable(record, fileSize)) continue;
    // The header tells what the reader makes of the picture; its pixels are not read.
    head.resize(std::min(format->headerBytes, static_cast<std::size_t>(record.Size)));
    state.WarStream->ReadExactlyAt(record.Offset, head);
    // The check gets the entry's full size beside the header, as `head` may hold only the first
    // part of it.
    const TPictureResult result = format->checkHeader(head, record.Size);
    if (result == prDecoded) continue;
    problems.push_back({TProblemKind::PictureHeader,
                        {i},
                        "entry " + std::to_string(i) + " (" + record.NameText() + "): the " +
                            std::string(format->extension.substr(1)) + " reader answers " +
                            std::to_string(int(result)) + " (" + PictureResultText(result) + ")"});
  }
  return problems;
}

}  // namespace tarvex::cli
