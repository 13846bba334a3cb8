#pragma once

#include <QString>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "widgets/mru_file_list.h"

namespace tarvex {

// The main window's use of its recent-files list `MRU`.

// Start-up: the list's values live under RecentFilesKey(); loads them. Throws TSettingsError.
void LoadRecentArchives(TMRUFileList& mru);

// The handler of a picked item (OnMRUItemClick): when `fileName` exists, the archive open now
// enters the list (if its file is still there) and `fileName` is opened without the dialog.
// A path whose file is gone opens nothing, without a message. True when OpenWarDIR ran.
bool OpenWarDIRfromMRU(TMRUFileList& mru, TVarConst& state, TFrontEnd& frontEnd,
                       const QString& fileName);

// Shut-down: the open archive enters the list if its file is still there; then the list is
// saved. Throws TSettingsError.
void SaveRecentArchives(TMRUFileList& mru, const TVarConst& state);

}  // namespace tarvex
