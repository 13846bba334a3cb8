#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/war_dir_entry.h"
#include "archive/war_file.h"

namespace tarvex {

class TUndoHistory;

// A growable byte buffer; never shrunk while the process runs.
using TByteBuffer = std::vector<std::uint8_t>;

// The working state of the program: the open archive, its directory table, the buffers through
// which entry bytes and pack payloads pass, and the name of the one working file.
struct TVarConst {
  // Forms the working file's name in `tempDirectory`, by default the user's own WorkFolder().
  explicit TVarConst(std::optional<std::string> tempDirectory = std::nullopt);

  std::unique_ptr<TWarFile> WarStream;
  std::string WarFileName;
  std::vector<TWarDirEntry> WarEntries = std::vector<TWarDirEntry>(MaxWarEntries);
  std::int32_t EntryCount = 0;
  // Records after the table's last slot that still passed the stop test: a directory longer than
  // the table holds, of which only the first EntryCount entries were read. 0 for every archive
  // that fits.
  std::int64_t UnreadRecords = 0;

  TByteBuffer EntryBuffer;
  TByteBuffer PackBuffer;
  std::vector<std::string> InfoLines;
  std::string WorkFile;
  std::uint8_t ProgressPercent = 0;
  TWarDirEntry PackRecord;

  // The window's undo history of the open archive; none for the one-shot command-line tool.
  std::shared_ptr<TUndoHistory> History;
  // Set by the open when it had to roll back an interrupted write (or found a journal it left
  // alone); empty otherwise.
  std::string OpenNotice;
  // Set by the open when it left a journal alone beside the archive: where it lies, and why it
  // was not played back ("is not a journal to trust (...)"). No change can be written meanwhile.
  struct TForeignJournal {
    std::string path;
    std::string why;
    bool offered = false;  // asked once to set it aside; an open that did not happen asks no more
  };
  std::optional<TForeignJournal> ForeignJournal;

  // Free bytes on the disk that holds `path`, or nothing when that cannot be determined.
  std::function<std::optional<std::uint64_t>(const std::string& path)> FreeSpaceOf;
};

inline constexpr const char* WorkFileName = "~~Tarvex.$$$";

// The program's one instance, created on first use.
TVarConst& VarConst();

}  // namespace tarvex
