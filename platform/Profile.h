// The program's private profile: integers in a Windows-style .INI file named after the
// executable ("tarvik.INI"), kept in $XDG_CONFIG_HOME (default ~/.config).
//
// The format is the Windows private-profile format, so a file carried over from Windows
// works unchanged:
//
//   ; a comment
//   [S8535]
//   LPT PORT=2
//
// Section and key names compare case-insensitively (ASCII) and without the blanks around
// them; the first matching section and, in it, the first matching key count. Lines ending in
// CR LF or LF are both read, and a write keeps the file's own line ends, every other section,
// key and comment, and the rest of the file byte for byte.
//
// Reading a value as an integer, as Windows does: blanks around the value are ignored, then
// an optional '+' or '-', then the decimal digits up to the first other character ("7x" is
// 7, "0x10" is 0, "x" is 0). Digits beyond 32 bits wrap around modulo 2^32, and a negative
// value comes back as its 32-bit two's complement. An empty value cannot be read as a number
// and counts as absent (the default).
//
// Nothing here ever fails loudly. A file that is missing, unreadable, not a regular file,
// larger than kMaxProfileBytes or binary (it holds NUL bytes) has no keys: every read gives
// the default. A write replaces the file atomically (a temporary file in the same folder,
// renamed over it). A regular file that the reader cannot use (no read permission, too
// large, binary), or that a write would make too large, is kept under the name
// <profile>.unusable (.unusable.2 and up when that is taken) and a fresh profile holding the
// written key takes its place, so that a setting is stored whenever the folder is writable and
// nothing of the old file is lost. A write returns FALSE, changing nothing, when the folder or the
// file cannot be written or when something other than a regular file (a folder, a device) stands at
// the path.
#pragma once

#include "base/WinTypes.h"
#include "platform/KeptAside.h"

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

// The executable's base name, without folder and extension ("tarvik").
std::string ExecutableBaseName();
// The folder of the profile: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ProfileDirectory();
// <ProfileDirectory()>/<ExecutableBaseName()>.INI
std::string ProfilePath();

// The value text of a key (blanks around it removed); nothing when the file, the section or
// the key is not there or the file cannot be read.
std::optional<std::string> ReadProfileString(const std::string& path, const std::string& section,
                                             const std::string& key);
// Sets a key's value text, adding the section or the key when needed.
BOOL WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

// The integer that a value text stands for, by the rule above.
UINT ProfileTextToInt(const std::string& text);

UINT GetPrivateProfileInt(const std::string& path, const std::string& section,
                          const std::string& key, int nDefault);
BOOL WritePrivateProfileInt(const std::string& path, const std::string& section,
                            const std::string& key, int nValue);

} // namespace platform

// The application's profile calls, on ProfilePath().
UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
