#include "cli/archive_report.h"

#include <memory>

#include "archive/entry_data.h"
#include "imaging/picture_formats.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

const TPictureFormat* FormatOfEntry(const TWarDirEntry& record) {
  switch (EntryKindOf(record.NameText())) {
    case TEntryKind::ekBitmap:
      return &PictureFormatOf(TPictureKind::Bmp);
    case TEntryKind::ekPcx:
      return &PictureFormatOf(TPictureKind::Pcx);
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<TArchiveProblem> ArchiveProblems(TVarConst& state) {
  std::vector<TArchiveProblem> problems = CheckArchiveLayout(state);
  const std::int64_t fileSize = state.WarStream->Size();
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(i)];
    const TPictureFormat* format = FormatOfEntry(record);
    if (format == nullptr || !EntryReadable(record, fileSize)) continue;
    TRemoveFileOnExit removeWorkFile(state.WorkFile);
    ReadEntryToWorkFile(state, i);
    std::unique_ptr<TUniDIB> raster;
    const TPictureResult result = format->read(state.WorkFile, raster);
    if (result == prDecoded) continue;
    problems.push_back({{i},
                        "entry " + std::to_string(i) + " (" + record.NameText() + "): the " +
                            std::string(format->extension.substr(1)) + " reader answers " +
                            std::to_string(int(result)) + " (" + PictureResultText(result) + ")"});
  }
  return problems;
}

}  // namespace tarvex::cli
