#include "tests/support/VcdReader.h"

#include <fstream>
#include <map>
#include <sstream>

namespace testing_support {

VcdFile ReadVcd(const std::string& path) {
    VcdFile vcd;
    std::ifstream in(path);
    if (!in) {
        vcd.error = "cannot open " + path;
        return vcd;
    }
    std::map<std::string, std::string> names; // code -> scope.name
    std::string scope;
    std::string word;
    bool definitions = true;
    std::uint64_t now = 0;
    bool stamped = false;
    while (in >> word) {
        if (definitions) {
            if (word == "$timescale") {
                in >> vcd.timescale;
            } else if (word == "$scope") {
                std::string kind;
                in >> kind >> scope;
            } else if (word == "$var") {
                std::string type, width, code, name;
                in >> type >> width >> code >> name;
                if (width != "1")
                    vcd.error = "signal " + name + " is not one bit wide";
                names[code] = scope + "." + name;
                vcd.signals.push_back(scope + "." + name);
            } else if (word == "$enddefinitions") {
                definitions = false;
            }
            continue;
        }
        if (word == "$end" || word == "$dumpvars")
            continue;
        if (word[0] == '#') {
            const std::uint64_t t = std::stoull(word.substr(1));
            if (stamped && t <= now)
                vcd.error = "time stamp " + word + " does not move on";
            now = t;
            stamped = true;
            vcd.endTime = t;
        } else if ((word[0] == '0' || word[0] == '1') && names.count(word.substr(1)) == 1) {
            if (!stamped)
                vcd.error = "a change before the first time stamp";
            vcd.changes.push_back({now, names[word.substr(1)], word[0] == '1'});
        } else {
            vcd.error = "unexpected '" + word + "'";
        }
    }
    if (definitions)
        vcd.error = "no $enddefinitions";
    return vcd;
}

std::vector<std::uint8_t> ClockedBytes(const VcdFile& vcd, const std::string& clock,
                                       const std::string& data, const std::string& select) {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, bool> level;
    unsigned bits = 0;
    unsigned value = 0;
    for (const VcdChange& c : vcd.changes) {
        const bool selected = level.count(select) == 1 && !level[select];
        if (c.signal == clock && c.high && level.count(clock) == 1 && !level[clock] && selected) {
            value = (value << 1) | (level[data] ? 1u : 0u);
            if (++bits == 8) {
                bytes.push_back(static_cast<std::uint8_t>(value));
                bits = 0;
                value = 0;
            }
        }
        if (c.signal == select && c.high) {
            bits = 0; // a frame cut short by a release starts again
            value = 0;
        }
        level[c.signal] = c.high;
    }
    return bytes;
}

} // namespace testing_support
