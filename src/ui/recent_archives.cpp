/*
 * Links the recent-files list with the settings and with the opening of archives. The open archive
 * joins the list when another is picked from it or when the list is saved.
 */
#include "ui/recent_archives.h"

#include <QFile>

#include "archive/open_archive.h"
#include "support/file_io.h"
#include "support/settings.h"

namespace tarvex {

namespace {

void AddOpenArchive(TMRUFileList& mru, const TVarConst& state) {
  if (!state.WarFileName.empty() && FileExists(state.WarFileName)) {
    mru.AddItem(QFile::decodeName(state.WarFileName.c_str()));
  }
}

}  // namespace

void LoadRecentArchives(TMRUFileList& mru) {
  // The key is set before LoadList, which reads the values under it.
  mru.AutoSaveKey = QString::fromLocal8Bit(RecentFilesKey().c_str());
  mru.LoadList();
}

bool OpenWarDIRfromMRU(TMRUFileList& mru, TVarConst& state, TFrontEnd& frontEnd,
                       const QString& fileName) {
  const std::string path = QFile::encodeName(fileName).toStdString();
  if (!FileExists(path)) return false;
  // Done while `state` still names the archive open until now, before OpenWarDIR receives it.
  AddOpenArchive(mru, state);
  OpenWarDIR(state, frontEnd, path);
  return true;
}

void SaveRecentArchives(TMRUFileList& mru, const TVarConst& state) {
  AddOpenArchive(mru, state);
  mru.SaveList();
}

}  // namespace tarvex
