/*
 * Builds an Update Pack, a zip of three entries, from the records chosen in the open archive.
 * SaveUpdatePack does every check and question first, then runs a TPackBuild, which gathers the
 * records into a spool, adds the entries one after another and puts the pack in place only when
 * all are in. An abort travels up as false and then as an empty optional, a failure as an
 * exception; both end in CleanUp. The state's PackBuffer, WorkFile and ProgressPercent are shared
 * by the steps, so their order matters.
 */
#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <optional>

#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_data_entry.h"
#include "packs/pack_file.h"
#include "packs/pack_payload.h"
#include "packs/pack_spool.h"
#include "packs/pack_zip_writer.h"
#include "platform/platform.h"
#include "support/file_io.h"
#include "support/formatting.h"
#include "support/le_bytes.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Gives the chosen indexes that exist, ascending and without repeats, so that the rest can index
// WarEntries with them unchecked. With 5 entries, 4, 2, 2, 9 and -1 become 2 and 4.
std::vector<std::int32_t> ValidSelection(const TVarConst& state,
                                         const std::vector<std::int32_t>& selected) {
  std::vector<std::int32_t> order;
  for (std::int32_t index : selected) {
    if (index >= 0 && index < state.EntryCount) order.push_back(index);
  }
  std::sort(order.begin(), order.end());
  // std::unique drops only neighbouring repeats, which is why the sort comes first.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  return order;
}

// 2 + the sum of 48 + Size over the records the payload will hold.
std::uint64_t PayloadBytes(const TVarConst& state, const std::vector<std::int32_t>& selection) {
  std::uint64_t total = PackRecordCountSize;
  for (std::int32_t index : selection) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    // Must skip the same records as CollectPayload, which announces this total to the spool. Sizes
    // 100, 0 and 20 give 2 + 148 + 68 = 218.
    if (record.Size > 0) total += WarRecordSize + static_cast<std::uint64_t>(record.Size);
  }
  return total;
}

std::string BuiltAtNow() {
  const std::time_t now = std::time(nullptr);
  return FormatPackDate(platform::LocalTime(now), UserDateLocale());
}

class TPackBuild {
 public:
  TPackBuild(TVarConst& state, TPackProgress& progress, std::vector<std::int32_t> selection,
             const std::string& password, const std::string& homePageUrl, std::string packPath)
      : state_(state),
        progress_(progress),
        selection_(std::move(selection)),
        password_(password),
        homePageUrl_(homePageUrl),
        packPath_(std::move(packPath)) {}

  // The pack in place, or nothing on Escape.
  std::optional<TPackFile::TPlaced> Run() {
    // Also removes what a killed build of this pack left.
    TPackFile file(packPath_);
    // Returning before Place leaves a pack already at that path as it was.
    if (!Build(file)) return std::nullopt;
    return file.Place();
  }

  // After an abort or a failure: no working file. The pack file cleans up after itself.
  void CleanUp() {
    // The file is still there if LoadInfoText threw between writing and removing it.
    RemoveFileIfPresent(state_.WorkFile);
    state_.PackBuffer.clear();
  }

 private:
  bool Build(TPackFile& file) {
    // The payload goes to a file without a name beside the archive (the state's PackBuffer
    // only where none can be made), so that its size costs the build no memory of its own.
    TPackSpool spool(state_);
    if (!CollectPayload(spool)) return false;
    auto toZip = [this](int percent) {
      // The result goes back to the zip writer as the report's answer, where true cancels the
      // addition.
      return UpdatePerc(state_, progress_, TZipComponent::Zip, percent);
    };
    if (AddDeflatedZipEntry(file, packPath_, DataEntryName, spool.Input(), password_, toZip) ==
            TZipAddResult::Cancelled ||
        CheckPoint(progress_, true)) {
      return false;
    }
    // Has to come before LoadInfoText: where the spool fell back on PackBuffer, the payload is
    // still in the buffer that the info text is about to fill.
    spool.Clear();
    LoadInfoText();
    // No password here, so the info text can be read without one.
    if (AddZipEntry(file, packPath_, InfoTextEntryName, state_.PackBuffer, std::nullopt, toZip) ==
            TZipAddResult::Cancelled ||
        CheckPoint(progress_, false)) {
      return false;
    }
    // The last entry carries only its name: the emptied buffer gives it no bytes.
    state_.PackBuffer.clear();
    return AddZipEntry(file, packPath_, std::string(ProductTitle), state_.PackBuffer, std::nullopt,
                       toZip) == TZipAddResult::Added &&
           !CheckPoint(progress_, false);
  }

  bool CollectPayload(TPackSpool& spool) {
    // Every record that the payload will hold: the count goes in front at once.
    std::uint16_t recordCount = 0;
    for (std::int32_t index : selection_) {
      if (state_.WarEntries[static_cast<std::size_t>(index)].Size > 0) ++recordCount;
    }
    spool.Begin(PayloadBytes(state_, selection_));
    std::array<std::uint8_t, PackRecordCountSize> count{};
    StoreU16(count.data(), recordCount);
    spool.Take(count.data(), count.size());
    std::uint16_t appended = 0;
    const std::int64_t archiveSize = state_.WarStream->Size();
    for (std::int32_t index : selection_) {
      const TWarDirEntry& record = state_.WarEntries[static_cast<std::size_t>(index)];
      if (record.Size <= 0) continue;
      // The sum is made in 64 bits before it is compared. Offset 900 with size 200 in an archive
      // of 1000 bytes reaches 1100 and is refused, so no record is cut short in the pack.
      if (record.Offset < 0 ||
          static_cast<std::int64_t>(record.Offset) + record.Size > archiveSize) {
        throw StreamError::ReadFailed();
      }
      // Each record goes in as its directory entry followed at once by its data, the 48 + Size
      // that PayloadBytes counted.
      const auto bytes = record.ToBytes();
      spool.Take(bytes.data(), bytes.size());
      spool.TakeStretch(state_.WarStream->StretchAt(record.Offset, record.Size));
      ++appended;
      // Collecting fills at most the first half of the scale: the second of four chosen records
      // gives 2 * 50 / 4 = 25.
      state_.ProgressPercent = static_cast<std::uint8_t>(appended * 50 / selection_.size());
      progress_.ShowPercent(state_.ProgressPercent);
      if (CheckPoint(progress_, true)) return false;
    }
    return true;
  }

  void LoadInfoText() {
    state_.InfoLines =
        BuildInfoLines(homePageUrl_, platform::Utf8Of(platform::Utf8Path(packPath_).filename()),
                       selection_.size(), BuiltAtNow());
    // The text goes out to the work file and is read back into PackBuffer, from where Build adds
    // it as an entry.
    WritePrivateFile(state_.WorkFile, InfoTextBytes(state_.InfoLines));
    state_.PackBuffer.clear();
    ReadPrivateFile(state_.WorkFile, state_.PackBuffer);
    RemoveFileIfPresent(state_.WorkFile);
  }

  TVarConst& state_;
  TPackProgress& progress_;
  const std::vector<std::int32_t> selection_;
  // This and the address below are references to the caller's strings, so a build must not outlive
  // the call that made it.
  const std::string& password_;
  const std::string& homePageUrl_;
  const std::string packPath_;
};

}  // namespace

TPackCommandResult SaveUpdatePack(TVarConst& state, TFrontEnd& frontEnd, TPackProgress& progress,
                                  const std::vector<std::int32_t>& selected,
                                  const std::string& password, const std::string& homePageUrl) {
  std::vector<std::int32_t> selection = ValidSelection(state, selected);
  // The stream check also covers the later uses of WarStream, here and in CollectPayload, which do
  // not test it again.
  if (selection.empty() || !state.WarStream) {
    frontEnd.ShowAppMessage("You must select at least one files to build an Update Pack.");
    return TPackCommandResult::Refused;
  }
  if (password.empty()) {
    frontEnd.ShowAppMessage(EmptyPackPasswordText);
    return TPackCommandResult::Refused;
  }
  // Checked before a name is asked for, so that nothing is written for a selection that is too
  // large.
  if (PayloadBytes(state, selection) > MaxPackPayloadBytes) {
    frontEnd.ShowAppMessage("The selected entries hold more than " +
                            FormatThousands(MaxArchiveBytes) +
                            " bytes: that is too much for one Update Pack.");
    return TPackCommandResult::Refused;
  }
  auto chosen = frontEnd.ChooseFileToSave(PackFilter, PackExtension, ProposedPackName);
  if (!chosen) return TPackCommandResult::Cancelled;
  std::error_code ignored;
  // Compares the files themselves, so another spelling or a link to the open archive is caught as
  // well. For a name that does not exist yet the call reports an error and returns false, and the
  // build goes on.
  if (std::filesystem::equivalent(*chosen, state.WarStream->Path(), ignored)) {
    frontEnd.ShowAppMessage(*chosen +
                            " is the open archive: choose another name for the Update Pack.");
    return TPackCommandResult::Refused;
  }
  // The old pack stays until the new one is complete.
  if (FileExists(*chosen) && !frontEnd.AskYesNo("Overwrite?")) {
    return TPackCommandResult::Cancelled;
  }

  state.ProgressPercent = 0;
  progress.BeginProgress();
  state.PackBuffer.clear();
  // The selection is moved into the build and must not be used here afterwards.
  TPackBuild build(state, progress, std::move(selection), password, homePageUrl, *chosen);
  std::optional<TPackFile::TPlaced> placed;
  try {
    placed = build.Run();
  } catch (...) {
    // Run's spool and pack file are already destroyed at this point, so only the work file and the
    // buffer are left to clear. The exception goes on to the caller once the progress display is
    // closed.
    build.CleanUp();
    progress.EndProgress();
    frontEnd.SetStatusText(PackFailedText);
    throw;
  }
  if (!placed) {
    build.CleanUp();
    progress.EndProgress();
    frontEnd.SetStatusText(PackAbortedText);
    return TPackCommandResult::Aborted;
  }
  progress.EndProgress();
  std::string created = "Update Pack CREATED! - " + *chosen;
  // The pack is already in place, so a folder that could not be synced only adds a warning and the
  // result is still Done.
  if (placed->folderNotSynced) {
    created += " (but syncing its folder failed: " + *placed->folderNotSynced +
               "; the pack may be lost if the system stops now)";
  }
  frontEnd.SetStatusText(created);
  state.PackBuffer.clear();
  return TPackCommandResult::Done;
}

}  // namespace tarvex
