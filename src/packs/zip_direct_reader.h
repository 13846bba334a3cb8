#pragma once

#include <cstdint>
#include <string>

#include "packs/pack_zip_reader.h"
#include "platform/platform.h"

namespace tarvex {

// The quick way to a pack's entry: the central directory read by hand, the traditional PKWARE
// decryption with a table-driven key update, and zlib's inflate straight into `out`. It takes
// only the plain case: one entry of that name, stored or deflated, unencrypted or with the
// traditional encryption, no Zip64, every size and CRC agreeing. True when the entry was read
// whole and every check passed; false, with `out` empty, for anything else, which the general
// reader then answers.
bool ExtractZipEntryDirect(const platform::TFile& file, std::uint64_t fileSize,
                           const std::string& entryName, const std::string& password,
                           TZipEntrySink& out, const TZipReadReport& report,
                           std::uint64_t maxBytes);

}  // namespace tarvex
