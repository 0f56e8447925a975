// The freedesktop base folders: where settings ($XDG_CONFIG_HOME) and state
// ($XDG_STATE_HOME) are kept. A variable counts only when it holds an absolute path;
// otherwise the folder is the default under the home folder ($HOME, else the user's entry
// in the password database, else /tmp).
#pragma once

#include <string>

namespace platform {

// XdgFolder("XDG_CONFIG_HOME", ".config"): $XDG_CONFIG_HOME or ~/.config.
std::string XdgFolder(const char* variable, const char* defaultUnderHome);

} // namespace platform
