#include "sim/ChipStateFile.h"

#include "sim/IntelHex.h"
#include "sim/PartModel.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

namespace fs = std::filesystem;

// Far more than the largest state a chip can have; anything bigger is not ours.
constexpr std::uintmax_t kLargestFile = 1u << 20;

using Status = ChipStateResult::Status;

constexpr char kFlashKey[] = "flash";
constexpr char kFlashFollows[] = "intel-hex";

ChipStateResult Failure(Status status, const std::string& path, const std::string& what,
                        unsigned line = 0) {
    std::string message = path;
    if (line != 0)
        message += ':' + std::to_string(line);
    return {status, message + ": " + what, path};
}

enum class ReadOutcome { Read, Missing, Failed };

// Opens without blocking, so a FIFO or a device at the path cannot hang the program, and
// reads only a regular file of a sensible size.
ReadOutcome ReadWholeFile(const std::string& path, std::string& text, ChipStateResult& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadOutcome::Missing;
        error = Failure(Status::IoError, path, std::strerror(errno));
        return ReadOutcome::Failed;
    }
    struct stat info {};
    const auto fail = [&](Status status, const std::string& what) {
        ::close(fd);
        error = Failure(status, path, what);
        return ReadOutcome::Failed;
    };
    if (::fstat(fd, &info) != 0)
        return fail(Status::IoError, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(Status::Malformed, "not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile)
        return fail(Status::Malformed, "file too large");
    text.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(Status::IoError, std::strerror(errno));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kLargestFile)
            return fail(Status::Malformed, "file too large");
    }
    ::close(fd);
    return ReadOutcome::Read;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// The part a state names (before its EEPROM line), whose memories it holds.
const PartModel& ModelOf(const std::string& part) {
    const PartModel* model = FindPartModel(part.empty() ? "AT90S8535" : part);
    return model != nullptr ? *model : DefaultPartModel();
}

std::size_t EepromBytesOf(const std::string& part) {
    return ModelOf(part).eepromBytes;
}

// The part's flash, for the Intel HEX of the state and of its copy.
std::span<const std::uint8_t> FlashOf(const ChipContents& contents) {
    return std::span<const std::uint8_t>(contents.flash).first(ModelOf(contents.part).flashBytes);
}

// The value of one "key=value" line; an empty string for success, otherwise the fault.
std::string ApplySetting(std::string_view key, std::string_view value, ChipContents& contents) {
    if (key == "part") {
        if (value.empty() || value.size() > 32)
            return "part must name a part";
        contents.part = std::string(value);
        return {};
    }
    if (key == "fuses") {
        const int high = value.size() == 2 ? HexDigit(value[0]) : -1;
        const int low = value.size() == 2 ? HexDigit(value[1]) : -1;
        if (high < 0 || low < 0)
            return "fuses must be two hex digits";
        contents.fuseByte = static_cast<std::uint8_t>(high * 16 + low);
        return {};
    }
    if (key == "fuses-high" || key == "boot-lock") {
        const int high = value.size() == 2 ? HexDigit(value[0]) : -1;
        const int low = value.size() == 2 ? HexDigit(value[1]) : -1;
        if (high < 0 || low < 0)
            return std::string(key) + " must be two hex digits";
        (key == "fuses-high" ? contents.fuseHighByte : contents.bootLockBits) =
            static_cast<std::uint8_t>(high * 16 + low);
        return {};
    }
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
        const std::size_t bytes = EepromBytesOf(contents.part);
        if (value.size() != 2 * bytes)
            return "eeprom must hold " + std::to_string(2 * bytes) + " hex digits";
        for (std::size_t i = 0; i < bytes; ++i) {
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

// Reads the settings; when the file carries the flash (flash=intel-hex), everything after
// that line is the flash and hasFlash is set.
ChipStateResult ParseSideFile(const std::string& path, std::string_view text,
                              ChipContents& contents, bool& hasFlash) {
    hasFlash = false;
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
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == kFlashKey) {
            if (value != kFlashFollows)
                return Failure(Status::Malformed, path, "flash must be intel-hex", lineNumber);
            if (const auto fault = ReadIntelHex(text, contents.flash))
                return Failure(Status::Malformed, path, fault->what, lineNumber + fault->line);
            hasFlash = true;
            return {};
        }
        const std::string fault = ApplySetting(key, value, contents);
        if (!fault.empty())
            return Failure(Status::Malformed, path, fault, lineNumber);
    }
    return {};
}

std::string StateFileText(const ChipContents& contents) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::string part = contents.part.empty() ? "AT90S8535" : contents.part;
    std::string text = "# " + part + ": lock bits, fuses, EEPROM and flash, saved as one unit\n";
    text += "part=" + part + "\n";
    text += "lock=";
    if (contents.lockBit1Programmed)
        text += "LB1";
    if (contents.lockBit2Programmed)
        text += contents.lockBit1Programmed ? ",LB2" : "LB2";
    text += "\nfstrt=";
    text += contents.fstrtProgrammed ? "programmed" : "unprogrammed";
    text += "\nfuses=";
    text += kDigits[contents.fuseByte >> 4];
    text += kDigits[contents.fuseByte & 0x0F];
    const PartModel* model = FindPartModel(part);
    if (model != nullptr && model->fuseWrite == FuseWrite::LowAndHigh) {
        text += "\nfuses-high=";
        text += kDigits[contents.fuseHighByte >> 4];
        text += kDigits[contents.fuseHighByte & 0x0F];
        text += "\nboot-lock=";
        text += kDigits[(contents.bootLockBits >> 4) & 0x0F];
        text += kDigits[contents.bootLockBits & 0x0F];
    }
    text += "\neeprom=";
    const std::size_t eepromBytes = EepromBytesOf(part);
    for (std::size_t i = 0; i < eepromBytes; ++i) {
        const std::uint8_t byte = contents.eeprom[i];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    text += '\n';
    text += std::string(kFlashKey) + "=" + kFlashFollows + "\n";
    text += WriteIntelHex(FlashOf(contents), 0xFF);
    return text;
}

} // namespace

std::string ChipStateSideFile(const std::string& path) {
    return path + ".state";
}

ChipStateResult LoadChipState(const std::string& path, ChipContents& contents) {
    ChipContents loaded; // erased
    loaded.fuseByte = contents.fuseByte;
    loaded.fuseHighByte = contents.fuseHighByte;
    loaded.part = contents.part;
    ChipStateResult error;
    std::string text;

    const std::string sidePath = ChipStateSideFile(path);
    const ReadOutcome side = ReadWholeFile(sidePath, text, error);
    if (side == ReadOutcome::Failed)
        return error;
    bool unit = false;
    if (side == ReadOutcome::Read) {
        const ChipStateResult parsed = ParseSideFile(sidePath, text, loaded, unit);
        if (!parsed.Ok())
            return parsed;
    }
    if (unit) {
        contents = loaded; // the Intel HEX copy beside it is for other tools only
        return {};
    }

    // The pair of files earlier versions wrote, or a flash file alone.
    ReadOutcome flash = ReadWholeFile(path, text, error);
    if (flash == ReadOutcome::Failed)
        return error;
    if (flash == ReadOutcome::Read) {
        if (const auto fault = ReadIntelHex(text, loaded.flash))
            return Failure(Status::Malformed, path, fault->what, fault->line);
    }

    contents = loaded;
    if (flash == ReadOutcome::Missing && side == ReadOutcome::Missing)
        return {Status::Fresh, {}, {}};
    return {};
}

ChipStateResult SaveChipState(const std::string& path, const ChipContents& contents,
                              const StateFileWriter& write) {
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    if (ec)
        return Failure(Status::IoError, folder.string(), ec.message());
    // The unit first: once it is in place the chip is saved, whatever happens to the copy.
    const std::string sidePath = ChipStateSideFile(path);
    if (std::string fault = write(sidePath, StateFileText(contents)); !fault.empty())
        return Failure(Status::IoError, sidePath, fault);
    if (std::string fault = write(path, WriteIntelHex(FlashOf(contents), 0xFF)); !fault.empty())
        return Failure(Status::IoError, path, fault);
    return {};
}

} // namespace sim
