#include "tools/cli/AdapterChoice.h"

namespace cli {

std::string ChooseAdapter(CliOptions& options, const isp::AdapterCatalogue& catalogue) {
    options.knownAdapters = catalogue.All();
    if (!options.wiringText.empty()) {
        isp::Adapter own{"wiring", "the cable given with --wiring", {}, true};
        if (const std::string problem =
                platform::ParseAdapterWiring(options.wiringText, own.wiring);
            !problem.empty())
            return "--wiring: " + problem;
        options.adapter = own;
        return {};
    }
    const std::string name =
        options.adapterName.empty() ? catalogue.DefaultName() : options.adapterName;
    const isp::Adapter* row = catalogue.Find(name);
    if (row == nullptr)
        return "there is no adapter called '" + name + "' (there are " + catalogue.Names() + ")";
    options.adapter = *row;
    return {};
}

void PrintAdapters(std::FILE* out, const isp::AdapterCatalogue& catalogue,
                   const std::string& chosen) {
    std::fprintf(out, "  %-12s %-46s %s\n", "NAME", "WIRING (DB-25 pins)", "CABLE");
    for (const isp::Adapter& row : catalogue.All())
        std::fprintf(out, "%c %-12s %-46s %s\n", row.name == chosen ? '*' : ' ', row.name.c_str(),
                     platform::FormatAdapterWiring(row.wiring).c_str(),
                     row.user ? "yours (adapters.conf)" : row.description.c_str());
}

} // namespace cli
