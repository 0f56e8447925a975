// Help: F1 in any of the program's dialogs sends the help command to the application, whose
// handler opens the user guide (docs/user-guide.html, installed with the program) in the
// desktop's browser.
#pragma once

#include "base/WinTypes.h"

#include <functional>
#include <string>

class QUrl;

inline constexpr UINT ID_HELP = 0xE146u;

namespace platform::ui {

// The application's command handler; returns true when it handled the command.
using ApplicationCommandHandler = std::function<bool(UINT nID)>;
void SetApplicationCommandHandler(ApplicationCommandHandler handler);
// Sends a command to the application; false when nothing handled it.
bool SendApplicationCommand(UINT nID);

// The user guide: beside the installed program (<prefix>/share/doc/tarvik/), else in the
// source tree the program was built from. Empty when neither exists.
std::string UserGuidePath();
// Opens the user guide in the desktop's browser; tells the user when that is not possible.
bool OpenUserGuide();

// What opens a URL in the desktop's browser (QDesktopServices by default); tests install a
// recorder. An empty opener restores the default.
using UrlOpener = std::function<bool(const QUrl& url)>;
void InstallUrlOpener(UrlOpener opener);

} // namespace platform::ui
