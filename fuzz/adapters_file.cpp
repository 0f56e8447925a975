// The user's adapters file and a wiring text, on any content. Properties checked on every
// input:
// - neither reader throws;
// - a file that is read holds rows whose wirings all work, whose names are its own (not
//   the table's, none twice), whose text form reads back into the same wiring, and whose
//   default, when it names one, is a row of the table or of the file;
// - a file that is refused names a line of the file ("f line N: ...", N within the text);
// - a wiring text that is read comes back the same through its text form; one that is
//   refused leaves the wiring as it was.
#include "isp/Adapters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckFile(const std::string& text) {
    const isp::UserAdaptersResult r = isp::ParseUserAdapters(text, "f");
    if (!r.ok) {
        Require(r.message.rfind("f line ", 0) == 0);
        const long line = std::strtol(r.message.c_str() + 7, nullptr, 10);
        Require(line >= 1 && line <= std::count(text.begin(), text.end(), '\n') + 1);
        Require(r.adapters.rows.empty());
        return;
    }
    std::set<std::string> names;
    for (const isp::Adapter& row : r.adapters.rows) {
        Require(row.user);
        Require(names.insert(row.name).second);
        Require(isp::AdapterCatalogue().Find(row.name) == nullptr);
        Require(platform::CheckAdapterWiring(row.wiring).empty());
        platform::AdapterWiring again;
        Require(
            platform::ParseAdapterWiring(platform::FormatAdapterWiring(row.wiring), again).empty());
        Require(again == row.wiring);
    }
    const isp::AdapterCatalogue catalogue(r.adapters);
    Require(catalogue.Find(catalogue.DefaultName()) != nullptr);
}

void CheckWiring(const std::string& text) {
    platform::AdapterWiring wiring;
    wiring.leds = {13}; // what a refused text must leave alone
    const platform::AdapterWiring before = wiring;
    if (!platform::ParseAdapterWiring(text, wiring).empty()) {
        Require(wiring == before);
        return;
    }
    platform::AdapterWiring again;
    Require(platform::ParseAdapterWiring(platform::FormatAdapterWiring(wiring), again).empty());
    Require(again == wiring);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckFile(text);
    CheckWiring(text);
    return 0;
}
