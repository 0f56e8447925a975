#include "app/WindowTitle.h"

std::string WindowTitle(const std::string& caption, const std::string& fileName, bool simulated) {
    std::string title = caption;
    if (!fileName.empty())
        title += " - " + fileName;
    if (simulated)
        title += " (simulated PC)";
    return title;
}
