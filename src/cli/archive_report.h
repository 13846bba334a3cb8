#pragma once

#include <vector>

#include "archive/archive_check.h"
#include "archive/var_const.h"

namespace tarvex::cli {

// Everything check reports about the open archive: CheckArchiveLayout, then, in table order, the
// picture entries whose reader answers other than 0 from their header (see TPictureFormat).
std::vector<TArchiveProblem> ArchiveProblems(TVarConst& state);

}  // namespace tarvex::cli
