#pragma once

namespace tarvex {

// The application's title: the program's name on the desktop and the error box's caption.
void SetApplicationTitle();

// The program: the working state, the application title, the main window (its creation ends with
// InitAll), then the message loop until ExitProc ends it with code 0.
int RunTarvanixDataEx(int argc, char** argv);

}  // namespace tarvex
