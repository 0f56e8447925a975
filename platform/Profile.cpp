#include "platform/Profile.h"

#include "platform/AtomicFile.h"
#include "platform/LinkTarget.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Unusable: a regular file that is there but holds no profile we can read (no read
// permission, too large, binary). Unreadable: anything else that could not be read (a
// folder or a device at the path, an I/O error), which a write must leave alone.
enum class LoadStatus { Loaded, Missing, Unusable, Unreadable };

struct Line {
    std::string text; // without its line end
    std::string eol;  // "\r\n", "\n" or "" (last line without a line end)
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Reads a whole regular file of bounded size. Opening without blocking keeps a FIFO or a
// device named like the profile from hanging the program.
LoadStatus ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return LoadStatus::Missing;
        const bool denied = errno == EACCES || errno == EPERM;
        struct stat st {};
        if (denied && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return LoadStatus::Unusable;
        return LoadStatus::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LoadStatus::Unreadable;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxProfileBytes) {
        ::close(fd);
        return LoadStatus::Unusable;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return LoadStatus::Unreadable;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > kMaxProfileBytes) { // the file grew while we read it
            ::close(fd);
            return LoadStatus::Unusable;
        }
    }
    ::close(fd);
    if (content.find('\0') != std::string::npos)
        return LoadStatus::Unusable; // binary: not a profile
    return LoadStatus::Loaded;
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        Line line;
        if (end > start && content[end - 1] == '\r') {
            line.text = content.substr(start, end - 1 - start);
            line.eol = "\r\n";
        } else {
            line.text = content.substr(start, end - start);
            line.eol = "\n";
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string_view WithoutBom(std::string_view text, bool first) {
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

// The section name of a header line "[name]"; nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    std::size_t close = text.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(text.substr(1, close - 1));
}

bool IsComment(std::string_view text) {
    text = Trim(text);
    return !text.empty() && text.front() == ';';
}

// The key of a "key=value" line; nothing for other lines.
std::optional<std::string_view> KeyName(std::string_view text) {
    if (IsComment(text))
        return std::nullopt;
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(text.substr(0, eq));
}

struct Location {
    std::optional<std::size_t> sectionLine; // the header of the first matching section
    std::optional<std::size_t> keyLine;     // the first matching key in it
    std::size_t insertAfter = 0;            // last key or header line of the section
};

Location Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Location where;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = WithoutBom(lines[i].text, i == 0);
        if (auto name = SectionName(text)) {
            if (inSection)
                break; // only the first matching section counts
            if (EqualNoCase(*name, Trim(section))) {
                inSection = true;
                where.sectionLine = i;
                where.insertAfter = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (auto name = KeyName(text)) {
            where.insertAfter = i;
            if (!where.keyLine && EqualNoCase(*name, Trim(key)))
                where.keyLine = i;
        }
    }
    return where;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (dir.empty() || dir == "/" || dir == ".")
        return false;
    if (!MakeDirectories(DirectoryOf(dir)))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Replaces the file at path with content, atomically (a reader or a crash sees the old
// file or the new one). A profile that is a link is written where the link points, so a
// profile kept elsewhere and linked in stays where it is.
bool ReplaceFile(const std::string& path, const std::string& content) {
    return WriteFileAtomically(path, content) == 0;
}

// Replaces a profile file that the reader cannot use with a fresh one, keeping the old
// file's bytes under <path>.unusable (or the next free number): the setting gets stored and
// nothing the user had in the file is lost, nor a copy kept earlier. The old file is put
// back if the new one cannot be written.
bool ReplaceUnusableFile(const std::string& path, const std::string& content) {
    std::string file; // a link stays: the file it points at is the one kept aside
    std::vector<std::string> kept;
    if (FollowLinks(path, file) != 0 || KeepAside({file}, kept) != 0 || kept.empty())
        return false;
    if (ReplaceFile(file, content))
        return true;
    ::rename(kept.front().c_str(), file.c_str());
    return false;
}

} // namespace

std::string ExecutableBaseName() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "tarvik";
    std::string name = path.substr(path.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "tarvik" : name;
}

std::string ProfileDirectory() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string ProfilePath() {
    return ProfileDirectory() + "/" + ExecutableBaseName() + ".INI";
}

std::optional<std::string> ReadProfileString(const std::string& path, const std::string& section,
                                             const std::string& key) {
    std::string content;
    if (ReadWholeFile(path, content) != LoadStatus::Loaded)
        return std::nullopt;
    std::vector<Line> lines = SplitLines(content);
    Location where = Find(lines, section, key);
    if (!where.keyLine)
        return std::nullopt;
    const std::string& text = lines[*where.keyLine].text;
    return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

BOOL WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    std::string content;
    LoadStatus status = ReadWholeFile(path, content);
    if (status == LoadStatus::Unreadable)
        return FALSE;
    if (status == LoadStatus::Unusable)
        content.clear();
    if (status == LoadStatus::Missing && !MakeDirectories(DirectoryOf(path)))
        return FALSE;

    std::vector<Line> lines = SplitLines(content);
    std::string eol = !lines.empty() && lines.front().eol == "\r\n" ? "\r\n" : "\n";
    Location where = Find(lines, section, key);
    if (where.keyLine) {
        Line& line = lines[*where.keyLine];
        std::string updated = line.text.substr(0, line.text.find('=') + 1) + value;
        if (updated == line.text)
            return TRUE; // already stored
        line.text = std::move(updated);
    } else {
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = eol;
        Line entry{key + "=" + value, eol};
        if (where.sectionLine) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(where.insertAfter + 1), entry);
        } else {
            lines.push_back({"[" + section + "]", eol});
            lines.push_back(entry);
        }
    }
    std::string out;
    out.reserve(content.size() + key.size() + value.size() + section.size() + 8);
    for (const Line& line : lines)
        out += line.text + line.eol;
    if (out.size() > kMaxProfileBytes) {
        // The reader would not take the grown file: this setting starts a fresh one.
        status = LoadStatus::Unusable;
        out = "[" + section + "]" + eol + key + "=" + value + eol;
    }
    if (status == LoadStatus::Unusable)
        return ReplaceUnusableFile(path, out) ? TRUE : FALSE;
    return ReplaceFile(path, out) ? TRUE : FALSE;
}

UINT ProfileTextToInt(const std::string& text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    UINT value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<UINT>(c - '0');
    }
    return negative ? 0u - value : value;
}

UINT GetPrivateProfileInt(const std::string& path, const std::string& section,
                          const std::string& key, int nDefault) {
    std::optional<std::string> text = ReadProfileString(path, section, key);
    if (!text || text->empty())
        return static_cast<UINT>(nDefault);
    return ProfileTextToInt(*text);
}

BOOL WritePrivateProfileInt(const std::string& path, const std::string& section,
                            const std::string& key, int nValue) {
    return WriteProfileString(path, section, key, std::to_string(nValue));
}

} // namespace platform

UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault) {
    if (lpszSection == nullptr || lpszEntry == nullptr)
        return static_cast<UINT>(nDefault);
    return platform::GetPrivateProfileInt(platform::ProfilePath(), lpszSection, lpszEntry,
                                          nDefault);
}

BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
    if (lpszSection == nullptr || lpszEntry == nullptr)
        return FALSE;
    return platform::WritePrivateProfileInt(platform::ProfilePath(), lpszSection, lpszEntry,
                                            nValue);
}
