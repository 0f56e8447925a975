// The user's adapters file and the catalogue of every adapter known.
#include "isp/Adapters.h"

#include "platform/XdgFolders.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace isp {

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsName(const std::string& name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

const Adapter* FindIn(const std::vector<Adapter>& rows, const std::string& name) {
    for (const Adapter& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

} // namespace

std::string UserAdaptersPath() {
    return platform::XdgFolder("XDG_CONFIG_HOME", ".config") + "/tarvik/adapters.conf";
}

UserAdaptersResult ParseUserAdapters(const std::string& text, const std::string& path) {
    UserAdaptersResult result;
    std::istringstream lines(text);
    std::string line;
    int defaultLine = 0;
    auto fail = [&](int number, const std::string& reason) {
        UserAdaptersResult failed;
        failed.ok = false;
        failed.message = path + " line " + std::to_string(number) + ": " + reason;
        return failed;
    };
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        const std::size_t eq = content.find('=');
        if (eq == std::string::npos)
            return fail(number, "expected NAME = WIRING or default = NAME, not '" + content + "'");
        const std::string name = Trimmed(content.substr(0, eq));
        const std::string value = Trimmed(content.substr(eq + 1));
        if (name == "default") {
            if (!IsName(value))
                return fail(number, "default takes the name of an adapter");
            result.adapters.defaultName = value;
            defaultLine = number;
            continue;
        }
        if (!IsName(name))
            return fail(number,
                        "'" + name + "' is not an adapter name (letters, digits, '-' and '_')");
        if (FindIn(AdapterTable(), name) != nullptr)
            return fail(number, "'" + name + "' is already an adapter of the table");
        if (FindIn(result.adapters.rows, name) != nullptr)
            return fail(number, "'" + name + "' is given twice");
        Adapter adapter{name, "your own cable", {}, true};
        if (const std::string problem = platform::ParseAdapterWiring(value, adapter.wiring);
            !problem.empty())
            return fail(number, problem);
        result.adapters.rows.push_back(adapter);
    }
    const std::string& chosen = result.adapters.defaultName;
    if (!chosen.empty() && FindIn(AdapterTable(), chosen) == nullptr &&
        FindIn(result.adapters.rows, chosen) == nullptr)
        return fail(defaultLine, "there is no adapter called '" + chosen + "'");
    return result;
}

// A file that cannot even be seen (it is not there, or a folder on its way cannot be
// searched, as for a program run as another user) holds no rows; one that is there but
// cannot be read is an error, so that the user's cables are never silently left out.
UserAdaptersResult ReadUserAdapters(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || ec)
        return {};
    if (!std::filesystem::is_regular_file(path, ec)) {
        UserAdaptersResult result;
        result.ok = false;
        result.message = path + ": not a file";
        return result;
    }
    std::ifstream in(path);
    if (!in) {
        UserAdaptersResult result;
        result.ok = false;
        result.message = path + ": " + std::strerror(errno);
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        UserAdaptersResult result;
        result.ok = false;
        result.message = path + ": cannot be read";
        return result;
    }
    return ParseUserAdapters(text.str(), path);
}

std::vector<Adapter> AdapterCatalogue::All() const {
    std::vector<Adapter> all = AdapterTable();
    all.insert(all.end(), m_user.rows.begin(), m_user.rows.end());
    return all;
}

const Adapter* AdapterCatalogue::Find(const std::string& name) const {
    if (const Adapter* row = FindIn(AdapterTable(), name))
        return row;
    return FindIn(m_user.rows, name);
}

std::string AdapterCatalogue::Names() const {
    std::string names;
    for (const Adapter& row : All())
        names += (names.empty() ? "" : ", ") + row.name;
    return names;
}

std::string AdapterCatalogue::Lookup(const std::string& name,
                                     platform::AdapterWiring& wiring) const {
    const Adapter* row = Find(name);
    if (row == nullptr)
        return "there is no adapter called '" + name + "' (there are " + Names() + ")";
    wiring = row->wiring;
    return {};
}

} // namespace isp
