#include "sim/ChipStateFile.h"

#include "sim/IntelHex.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace sim {

namespace {

namespace fs = std::filesystem;

// Far more than the largest state a chip can have; anything bigger is not ours.
constexpr std::uintmax_t kLargestFile = 1u << 20;

using Status = ChipStateResult::Status;

ChipStateResult Failure(Status status, const std::string& path, const std::string& what,
                        unsigned line = 0) {
    std::string message = path;
    if (line != 0)
        message += ':' + std::to_string(line);
    return {status, message + ": " + what};
}

enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome ReadWholeFile(const std::string& path, std::string& text, ChipStateResult& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return ReadOutcome::Missing;
    if (ec) {
        error = Failure(Status::IoError, path, ec.message());
        return ReadOutcome::Failed;
    }
    if (!fs::is_regular_file(status)) {
        error = Failure(Status::Malformed, path, "not a regular file");
        return ReadOutcome::Failed;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kLargestFile) {
        error = Failure(Status::Malformed, path, "file too large");
        return ReadOutcome::Failed;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Failure(Status::IoError, path, std::strerror(errno));
        return ReadOutcome::Failed;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = Failure(Status::IoError, path, "read error");
        return ReadOutcome::Failed;
    }
    text = buffer.str();
    return ReadOutcome::Read;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// The value of one "key=value" line; an empty string for success, otherwise the fault.
std::string ApplySetting(std::string_view key, std::string_view value, ChipContents& contents) {
    if (key == "lock") {
        contents.lockBit1Programmed = false;
        contents.lockBit2Programmed = false;
        while (!value.empty()) {
            const std::size_t comma = value.find(',');
            const std::string_view name = Trim(value.substr(0, comma));
            value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
            if (name == "LB1")
                contents.lockBit1Programmed = true;
            else if (name == "LB2")
                contents.lockBit2Programmed = true;
            else
                return "unknown lock bit '" + std::string(name) + "'";
        }
        return {};
    }
    if (key == "fstrt") {
        if (value != "programmed" && value != "unprogrammed")
            return "fstrt must be programmed or unprogrammed";
        contents.fstrtProgrammed = value == "programmed";
        return {};
    }
    if (key == "eeprom") {
        if (value.size() != 2 * kEepromBytes)
            return "eeprom must hold " + std::to_string(2 * kEepromBytes) + " hex digits";
        for (std::size_t i = 0; i < kEepromBytes; ++i) {
            const int high = HexDigit(value[2 * i]);
            const int low = HexDigit(value[2 * i + 1]);
            if (high < 0 || low < 0)
                return "eeprom holds a character that is not a hex digit";
            contents.eeprom[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        return {};
    }
    return "unknown setting '" + std::string(key) + "'";
}

ChipStateResult ParseSideFile(const std::string& path, std::string_view text,
                              ChipContents& contents) {
    unsigned lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return Failure(Status::Malformed, path, "expected key=value", lineNumber);
        const std::string fault =
            ApplySetting(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), contents);
        if (!fault.empty())
            return Failure(Status::Malformed, path, fault, lineNumber);
    }
    return {};
}

std::string SideFileText(const ChipContents& contents) {
    std::string text = "# AT90S8535: lock bits, fuse and EEPROM beside the flash file\n";
    text += "lock=";
    if (contents.lockBit1Programmed)
        text += "LB1";
    if (contents.lockBit2Programmed)
        text += contents.lockBit1Programmed ? ",LB2" : "LB2";
    text += "\nfstrt=";
    text += contents.fstrtProgrammed ? "programmed" : "unprogrammed";
    text += "\neeprom=";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t byte : contents.eeprom) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    text += '\n';
    return text;
}

// Writes next to the target and renames over it, so a crash never leaves half a file.
ChipStateResult WriteAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return Failure(Status::IoError, temporary, std::strerror(errno));
        out << text;
        out.flush();
        if (!out)
            return Failure(Status::IoError, temporary, "write error");
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return Failure(Status::IoError, path, "cannot replace the file");
    }
    return {};
}

} // namespace

std::string ChipStateSideFile(const std::string& path) {
    return path + ".state";
}

ChipStateResult LoadChipState(const std::string& path, ChipContents& contents) {
    ChipContents loaded; // erased
    ChipStateResult error;
    std::string text;

    const ReadOutcome flash = ReadWholeFile(path, text, error);
    if (flash == ReadOutcome::Failed)
        return error;
    if (flash == ReadOutcome::Read) {
        if (const auto fault = ReadIntelHex(text, loaded.flash))
            return Failure(Status::Malformed, path, fault->what, fault->line);
    }

    const std::string sidePath = ChipStateSideFile(path);
    const ReadOutcome side = ReadWholeFile(sidePath, text, error);
    if (side == ReadOutcome::Failed)
        return error;
    if (side == ReadOutcome::Read) {
        const ChipStateResult parsed = ParseSideFile(sidePath, text, loaded);
        if (!parsed.Ok())
            return parsed;
    }

    contents = loaded;
    if (flash == ReadOutcome::Missing && side == ReadOutcome::Missing)
        return {Status::Fresh, {}};
    return {};
}

ChipStateResult SaveChipState(const std::string& path, const ChipContents& contents) {
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    if (ec)
        return Failure(Status::IoError, folder.string(), ec.message());
    ChipStateResult result = WriteAtomically(path, WriteIntelHex(contents.flash, 0xFF));
    if (!result.Ok())
        return result;
    return WriteAtomically(ChipStateSideFile(path), SideFileText(contents));
}

} // namespace sim
