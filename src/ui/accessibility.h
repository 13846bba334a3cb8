#pragma once

#include <QString>

class QObject;

namespace tarvex {

class TStatusBar;

// Makes the window's own drawn controls readable by assistive tools: the status bar as two
// panels that carry their texts, and the picture view as a graphic. Installed once per process.
void InstallAccessibleInterfaces();

// Tells assistive tools that status panel `panel` reads differently now.
void AnnounceStatusPanel(TStatusBar* bar, int panel);

// Tells assistive tools that `object`'s accessible name changed.
void AnnounceNameChanged(QObject* object);

}  // namespace tarvex
