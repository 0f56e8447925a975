#include "formats/ImageFile.h"

#include "formats/ElfImage.h"
#include "formats/IntelHex.h"
#include "formats/RawBinary.h"
#include "formats/SRecord.h"
#include "formats/TextRecords.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

namespace {

// No image of an 8 KB chip comes near this; a larger file is not one of ours.
constexpr std::uint64_t kLargestFile = 16u << 20;

// What a record file's text is without what editors and old tools put around it: a UTF-8
// byte order mark before it, DOS end-of-file marks (Ctrl-Z) after it.
std::span<const std::uint8_t> RecordText(std::span<const std::uint8_t> content) {
    if (content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF)
        content = content.subspan(3);
    while (!content.empty() && content.back() == 0x1A)
        content = content.first(content.size() - 1);
    return content;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The first line the record readers would read: not blank, not a comment.
std::string_view FirstRecordLine(std::string_view text) {
    std::string_view first;
    detail::ForEachLine(text, [&](unsigned, std::string_view line, bool& stop) {
        first = line;
        stop = true;
        return DecodeResult{};
    });
    return first;
}

// Text as an editor would show it: UTF-8 without control characters other than the
// white space ones.
bool IsText(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t c = bytes[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
                return false;
            if (c == 0x7F)
                return false;
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c >= 0xF5 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string SystemText(int error) {
    return std::strerror(error);
}

// Writes bytes into a FIFO or a device that is already there; 0, or the errno value. The
// open does not wait: a FIFO that nobody reads is refused at once (ENXIO).
int WriteInto(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int status = ::fcntl(fd, F_GETFL);
    int error = status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ? errno : 0;
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            done += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

FileResult Fail(const std::string& path, const std::string& message) {
    return {false, path + ": " + message, Format::IntelHex, {}};
}

// Reads a descriptor to its end, at most limit bytes; 0, or the errno value (EFBIG when
// there is more).
int ReadToEnd(int fd, std::uint64_t limit, std::vector<std::uint8_t>& content) {
    std::uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        content.insert(content.end(), block, block + n);
        if (content.size() > limit)
            return EFBIG;
    }
}

// Writes all of bytes into a descriptor that is open already; 0, or the errno value.
int WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            return errno;
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
    return 0;
}

} // namespace

std::string FormatName(Format format) {
    switch (format) {
    case Format::IntelHex:
        return "Intel HEX";
    case Format::SRecord:
        return "S-record";
    case Format::Binary:
        return "binary";
    case Format::Elf:
        return "ELF";
    }
    return "?";
}

std::optional<Format> ParseFormatName(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "ihex" || n == "hex" || n == "intel")
        return Format::IntelHex;
    if (n == "srec" || n == "s-record" || n == "srecord" || n == "motorola")
        return Format::SRecord;
    if (n == "bin" || n == "binary" || n == "raw")
        return Format::Binary;
    if (n == "elf")
        return Format::Elf;
    return std::nullopt;
}

Format DetectFormat(std::span<const std::uint8_t> content) {
    if (LooksLikeElf(content))
        return Format::Elf;
    // The first record's mark decides, as it decides for the readers: a file that starts
    // like a record file is read as one, and a fault in its first record is that record's
    // error, never a reason to program the text as data.
    const std::string_view first = FirstRecordLine(AsText(RecordText(content)));
    if (!first.empty() && first.front() == ':')
        return Format::IntelHex;
    if (first.size() >= 2 && first[0] == 'S' && first[1] >= '0' && first[1] <= '9')
        return Format::SRecord;
    return Format::Binary;
}

Format FormatForName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Format::IntelHex;
    const std::string extension = Lower(path.substr(dot + 1));
    if (extension == "bin" || extension == "raw")
        return Format::Binary;
    if (extension == "srec" || extension == "s19" || extension == "s28" || extension == "s37" ||
        extension == "mot" || extension == "s")
        return Format::SRecord;
    return Format::IntelHex;
}

DecodeResult Decode(Format format, std::span<const std::uint8_t> content, MemoryImage& image) {
    const std::span<const std::uint8_t> records = RecordText(content);
    const std::string_view text(reinterpret_cast<const char*>(records.data()), records.size());
    switch (format) {
    case Format::IntelHex:
        return DecodeIntelHex(text, image);
    case Format::SRecord:
        return DecodeSRecord(text, image);
    case Format::Binary:
        return DecodeRawBinary(content, image);
    case Format::Elf:
        return DecodeElf(content, image);
    }
    return DecodeResult::Fail(0, "unknown format");
}

bool IsStandardStream(const std::string& path) {
    return path == kStandardStream;
}

std::string StreamName(const std::string& path, bool reading) {
    if (!IsStandardStream(path))
        return path;
    return reading ? "standard input" : "standard output";
}

namespace {

FileResult DecodeContent(const std::string& path, std::optional<Format> forced,
                         const std::vector<std::uint8_t>& content, MemoryImage& image,
                         MemoryImage* elfEeprom);

// The standard input read whole, then decoded as a file's content is.
FileResult ReadStandardInput(std::optional<Format> forced, MemoryImage& image,
                             MemoryImage* elfEeprom) {
    const std::string name = StreamName(kStandardStream, true);
    if (::isatty(STDIN_FILENO) == 1)
        return Fail(name, "is a terminal; give the image through a pipe or a redirection "
                          "(< FILE)");
    std::vector<std::uint8_t> content;
    if (const int error = ReadToEnd(STDIN_FILENO, kLargestFile, content); error != 0)
        return Fail(name, error == EFBIG ? "more than 16 MB, too large for an image of this chip"
                                         : SystemText(error));
    return DecodeContent(kStandardStream, forced, content, image, elfEeprom);
}

} // namespace

namespace {

FileResult ReadImage(const std::string& path, std::optional<Format> forced, MemoryImage& image,
                     MemoryImage* elfEeprom) {
    if (IsStandardStream(path))
        return ReadStandardInput(forced, image, elfEeprom);
    // Non-blocking, so that a FIFO or a device given by mistake cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(path, SystemText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLargestFile) {
        ::close(fd);
        return Fail(path, "the file is larger than 16 MB, too large for an image of this chip");
    }
    std::vector<std::uint8_t> content(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Fail(path, SystemText(error));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(done);
    return DecodeContent(path, forced, content, image, elfEeprom);
}

FileResult DecodeContent(const std::string& givenPath, std::optional<Format> forced,
                         const std::vector<std::uint8_t>& content, MemoryImage& image,
                         MemoryImage* elfEeprom) {
    const bool stream = IsStandardStream(givenPath);
    const std::string path = StreamName(givenPath, true);
    // Raw binary takes any bytes at all, so it is never a guess: only the user's --format or
    // a name that says so makes a file raw bytes.
    std::optional<Format> chosen = forced;
    if (!chosen && !stream && FormatForName(path) == Format::Binary)
        chosen = Format::Binary;
    if (!chosen) {
        const Format found = DetectFormat(content);
        if (found == Format::Binary) {
            const std::span<const std::uint8_t> text = RecordText(content);
            if (IsBlankText(AsText(text)))
                return Fail(path, "the file is empty");
            return {false,
                    path +
                        (IsText(text) ? " is text but neither Intel HEX nor S-records"
                                      : " is neither Intel HEX, S-records nor ELF") +
                        (stream ? "; give --format binary to write it as raw bytes."
                                : "; name it .bin or give --format binary to write it as raw "
                                  "bytes."),
                    Format::IntelHex,
                    {}};
        }
        chosen = found;
    }
    const Format format = *chosen;
    const DecodeResult decoded = Decode(format, content, image);
    const auto where = [&](unsigned line) {
        return line != 0 ? path + ":" + std::to_string(line) : path;
    };
    if (!decoded.ok)
        return {false, where(decoded.line) + ": " + decoded.message, format, {}};
    FileResult result{true, {}, format, {}};
    for (const DecodeWarning& warning : decoded.warnings)
        result.warnings.push_back(where(warning.line) + ": " + warning.text);
    if (elfEeprom != nullptr && format == Format::Elf) {
        // The same file a second time: its faults and warnings were said with the first.
        if (const DecodeResult eeprom = Decode(format, content, *elfEeprom); !eeprom.ok)
            return {false, where(eeprom.line) + ": " + eeprom.message, format, {}};
    }
    return result;
}

} // namespace

FileResult ReadImageFile(const std::string& path, std::optional<Format> forced,
                         MemoryImage& image) {
    return ReadImage(path, forced, image, nullptr);
}

FileResult ReadImageFile(const std::string& path, std::optional<Format> forced, MemoryImage& image,
                         MemoryImage& elfEeprom) {
    return ReadImage(path, forced, image, &elfEeprom);
}

FileResult CheckImageDestination(const std::string& path) {
    if (IsStandardStream(path))
        return {};
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail(path, SystemText(EISDIR));
        if (!S_ISREG(info.st_mode))
            return {}; // a FIFO or a device: written into when the image is there
    }
    // The one sure test of a folder is to create a file in it, as the write will.
    platform::AtomicFile trial;
    if (!trial.Create(path, platform::NewFile::Shared)) {
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : path.substr(0, slash);
        if (trial.Error() == ENOENT)
            return Fail(path, "the folder " + folder + " does not exist");
        return Fail(path, SystemText(trial.Error()));
    }
    trial.Discard();
    return {};
}

FileResult WriteImageFile(const std::string& path, const MemoryImage& image, std::size_t end,
                          Format format) {
    std::string bytes;
    switch (format) {
    case Format::IntelHex:
        bytes = EncodeIntelHex(image, end);
        break;
    case Format::SRecord:
        bytes = EncodeSRecord(image, end);
        break;
    case Format::Binary:
        bytes = EncodeRawBinary(image, end);
        break;
    case Format::Elf:
        return Fail(path, "ELF files are read, not written; choose ihex, srec or binary");
    }
    if (IsStandardStream(path)) {
        if (const int error = WriteAll(STDOUT_FILENO, bytes); error != 0)
            return Fail(StreamName(path, false), SystemText(error));
        return {true, {}, format, {}};
    }
    // A FIFO or a device (/dev/stdout, /dev/null) takes the bytes as they are; only a regular
    // file, or none, is replaced whole. A directory is left to the replace, which refuses it.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        if (const int error = WriteInto(path, bytes); error != 0)
            return Fail(path, SystemText(error));
        return {true, {}, format, {}};
    }
    if (const int error = platform::WriteFileAtomically(path, bytes, platform::NewFile::Shared);
        error != 0)
        return Fail(path, SystemText(error));
    return {true, {}, format, {}};
}

} // namespace formats
