#pragma once

#include <QIcon>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <memory>

namespace tarvex {

// The program's own icon (packaging/icons) in every size of the desktop's icon theme, from the
// window library's resources; the window's title bar and the task bar show it.
QIcon ProgramIcon();

// The application's id, which names the desktop entry (packaging/ID.desktop) and the metainfo;
// without ".desktop", as QGuiApplication::setDesktopFileName takes it.
QString DesktopFileName();

// The window's translation into the language of `locale`, from the window library's resources,
// installed in the application; none (English) when there is no translation into that language.
std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale);

// The application's title: the program's name on the desktop and the error box's caption.
void SetApplicationTitle();

// The program: the working state, the application title and icon, the main window (its creation
// ends with InitAll), then the message loop until ExitProc ends it with code 0. An archive named
// as the first argument is opened once the window is shown.
int RunTarvanixDataEx(int argc, char** argv);

}  // namespace tarvex
