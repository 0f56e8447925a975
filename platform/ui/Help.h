// Help: F1 in any of the program's dialogs, in its message boxes and in the file dialog sends
// the help command to the application, whose handler opens the user guide
// (user-guide.html): in the desktop's browser, and when that is not possible (no guide file,
// no browser, the browser launcher ends with an error) in the program's own help window,
// which shows the same guide from a copy built into the program.
#pragma once

#include "base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class QUrl;
class QWidget;

inline constexpr UINT ID_HELP = 0xE146u;

namespace platform::ui {

// The application's command handler; returns true when it handled the command.
using ApplicationCommandHandler = std::function<bool(UINT nID)>;
void SetApplicationCommandHandler(ApplicationCommandHandler handler);
// Sends a command to the application; false when nothing handled it.
bool SendApplicationCommand(UINT nID);
// Makes F1 in a window the toolkit builds (message box, file dialog) send the help command.
void SendHelpOnF1(QWidget& window);

// Where user-guide.html is looked for, in this order: the program's own folder (where the
// build puts a copy beside the program) and ../share/doc/tarvik from it (the installed
// program). Tests can put other folders in their place; an empty list restores these.
std::vector<std::string> UserGuideFolders();
void OverrideUserGuideFolders(std::vector<std::string> folders);
// The first user guide found in those folders; empty when there is none.
std::string UserGuidePath();

// Opens the user guide in the desktop's browser, or in the help window when that fails.
void OpenUserGuide();

// What opens a URL in the desktop's browser. It returns false when it fails at once; it
// may also report a later failure through failed(). By default it runs xdg-open and takes
// an error status as a failure. Tests install a recorder; an empty opener restores the
// default.
using UrlOpener = std::function<bool(const QUrl& url, std::function<void()> failed)>;
void InstallUrlOpener(UrlOpener opener);

// The program's own help window: opens it (or brings it to the front) with the guide.
void ShowHelpWindow();
// The help window while it is open; nullptr otherwise.
QWidget* HelpWindow();

} // namespace platform::ui
