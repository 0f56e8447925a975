// What a drag from the desktop carries for the window: one local file, which the window
// opens as a hex file. Anything else (text, several files, a web address) is not its.
#pragma once

#include <optional>
#include <string>

class QMimeData;

// The path of the one local file the drag carries; nothing for any other drag.
std::optional<std::string> DroppedFile(const QMimeData* data);
