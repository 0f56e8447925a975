#include "tools/cli/FuseRecord.h"

#include "platform/XdgFolders.h"
#include "platform/startup/PlatformOptions.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {

namespace {

std::string BesideTheChip(const CliOptions& options, const char* suffix) {
    if (options.simulate)
        return (options.statePath.empty() ? ::DefaultChipStatePath() : options.statePath) + suffix;
    return platform::XdgFolder("XDG_STATE_HOME", ".local/state") + "/tarvik/lpt" +
           std::to_string(options.lpt) + suffix;
}

} // namespace

std::string FuseRecordPath(const CliOptions& options) {
    return BesideTheChip(options, ".fuses");
}

std::string KeptEepromPath(const CliOptions& options) {
    return BesideTheChip(options, ".eeprom.hex");
}

void RecordFuseLockOut(const CliOptions& options, const std::string& what) {
    const std::filesystem::path path = FuseRecordPath(options);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << what << '\n';
}

std::string RecordedFuseLockOut(const CliOptions& options) {
    std::ifstream in(FuseRecordPath(options));
    std::string line;
    std::getline(in, line);
    return line;
}

void ClearFuseLockOut(const CliOptions& options) {
    std::error_code ec;
    std::filesystem::remove(FuseRecordPath(options), ec);
}

} // namespace cli
