// The main window's title: the template's caption, the name of the file that is loaded, and
// a mark when the program drives a simulated PC, so that the user can tell from the taskbar
// what is loaded and that nothing reaches a real chip.
#pragma once

#include <string>

// "tarvik", "tarvik - blink.rom", "tarvik - blink.rom (simulated PC)". fileName is the
// loaded file's name without its folder, empty while nothing has been loaded.
std::string WindowTitle(const std::string& caption, const std::string& fileName, bool simulated);
