#pragma once

#include <optional>
#include <string>

#include "packs/block_deflate.h"
#include "packs/pack_zip_writer.h"

namespace tarvex {

// Writes into the empty `store` a zip archive of one entry, `entryName`, holding the input
// deflated at the strongest level on every core (DeflateInBlocks), and with a password
// encrypted with traditional PKWARE encryption. The headers are those the zip writer gives a
// deflated entry: made on Unix, version 2.0 needed, the maximum compression option, with a
// password the encryption flag and a data descriptor after the data (the check byte of the
// encryption header is then the high byte of the entry's time), the CRC and the sizes in the
// local header as well. AddZipEntry adds further entries after it. `zipPath` names the archive
// in errors. After a failure or a cancel the store holds the archive as it was before the call.
TZipAddResult AddDeflatedZipEntry(TZipStore& store, const std::string& zipPath,
                                  const std::string& entryName, const TDeflateInput& input,
                                  const std::optional<std::string>& password,
                                  const TZipWriteReport& report, unsigned threads = 0,
                                  std::size_t blockBytes = DeflateBlockBytes);

}  // namespace tarvex
