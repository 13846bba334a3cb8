#pragma once

#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "archive/var_const.h"
#include "imaging/picture_formats.h"

namespace tarvex::cli {

// The picture format of an entry by its name's kind: BMP, PCX, or none.
const TPictureFormat* PictureFormatOfEntry(const std::string& name);

// Everything check reports about the open archive: CheckArchiveLayout, then, in table order, the
// picture entries whose reader answers other than 0 from their header (see TPictureFormat).
std::vector<TArchiveProblem> ArchiveProblems(TVarConst& state);

}  // namespace tarvex::cli
