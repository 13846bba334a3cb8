#pragma once

#include <QString>
#include <functional>

class QAccessibleEvent;
class QObject;

namespace tarvex {

class TStatusBar;

// Makes the window's own drawn controls readable by assistive tools: the status bar as two
// panels that carry their texts, and the picture view as a graphic. Installed once per process.
void InstallAccessibleInterfaces();

// Tells assistive tools that status panel `panel` reads differently now.
void AnnounceStatusPanel(TStatusBar* bar, int panel);

// Where the announcements go: by default to the platform's assistive tools, and only while one
// listens; a test puts a recorder here (none: back to the platform).
void SetAccessibleAnnouncer(std::function<void(QAccessibleEvent&)> announcer);

}  // namespace tarvex
