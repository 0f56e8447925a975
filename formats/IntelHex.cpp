#include "formats/IntelHex.h"

#include "formats/TextRecords.h"

#include <cstdio>

namespace formats {

namespace {

using detail::Hex;

enum RecordType : std::uint8_t {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegment = 0x02,
    kStartSegment = 0x03,
    kExtendedLinear = 0x04,
    kStartLinear = 0x05,
};

DecodeResult WrongLength(unsigned line, const char* what, unsigned expected, unsigned actual) {
    const char* article = what[0] == 'e' ? "an " : "a ";
    return DecodeResult::Fail(line, article + std::string(what) + " record carries " +
                                        std::to_string(expected) + " data bytes, not " +
                                        std::to_string(actual));
}

} // namespace

DecodeResult DecodeIntelHex(std::string_view text, MemoryImage& image) {
    detail::RecordStore store(image);
    detail::RecordsAfterEnd after;
    // The upper address bits that types 02 and 04 set; the 16-bit load address of a data
    // record wraps within them, as the format defines.
    std::uint64_t base = 0;
    unsigned lastLine = 0;
    DecodeResult result = detail::ForEachLine(text, [&](unsigned line, std::string_view record,
                                                        bool&) {
        // Whatever follows the end-of-file record is not part of the image; records there
        // are counted for a warning.
        if (after.HasEnded()) {
            if (record.front() == ':')
                after.Seen(line);
            return DecodeResult{};
        }
        lastLine = line;
        if (record.front() != ':')
            return DecodeResult::Fail(line, "not an Intel HEX record (no ':' at its start)");
        std::string why;
        const auto bytes = detail::HexBytes(record.substr(1), why);
        if (!bytes)
            return DecodeResult::Fail(line, why);
        if (bytes->size() < 5)
            return DecodeResult::Fail(line, "the record is too short");
        const std::vector<std::uint8_t>& b = *bytes;
        const unsigned count = b[0];
        if (b.size() != count + 5u)
            return DecodeResult::Fail(line, "the byte count says " + std::to_string(count) +
                                                " data bytes, the record carries " +
                                                std::to_string(b.size() - 5));
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < b.size(); ++i)
            sum += b[i];
        const auto expected = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
        if (expected != b.back())
            return DecodeResult::Fail(line, "checksum error: the record says " + Hex(b.back(), 2) +
                                                ", its bytes need " + Hex(expected, 2));
        const unsigned offset = (b[1] << 8) | b[2];
        const std::uint8_t type = b[3];
        const std::uint8_t* data = b.data() + 4;
        switch (type) {
        case kData:
            for (unsigned i = 0; i < count; ++i) {
                DecodeResult stored = store.Store(line, base + ((offset + i) & 0xFFFF), data[i]);
                if (!stored.ok)
                    return stored;
            }
            break;
        case kEndOfFile:
            if (count != 0)
                return WrongLength(line, "end-of-file", 0, count);
            after.Ended(line, "the end-of-file record");
            break;
        case kExtendedSegment:
            if (count != 2)
                return WrongLength(line, "extended segment address", 2, count);
            base = static_cast<std::uint64_t>((data[0] << 8) | data[1]) << 4;
            break;
        case kExtendedLinear:
            if (count != 2)
                return WrongLength(line, "extended linear address", 2, count);
            // The upper bits are in the data; an address field other than 0000 is a file
            // made wrong, whose meaning nobody can tell.
            if (offset != 0)
                return DecodeResult::Fail(line, "an extended linear address record has " +
                                                    Hex(offset, 4) +
                                                    " in its address field, not 0x0000");
            base = static_cast<std::uint64_t>((data[0] << 8) | data[1]) << 16;
            break;
        case kStartSegment:
        case kStartLinear:
            // A start address means nothing to a chip that always starts at word 0.
            if (count != 4)
                return WrongLength(line, "start address", 4, count);
            break;
        default:
            return DecodeResult::Fail(line, "record type " + Hex(type, 2) +
                                                " is not an Intel HEX type (00 to 05)");
        }
        return DecodeResult{};
    });
    if (!result.ok)
        return result;
    if (!after.HasEnded())
        return DecodeResult::Fail(lastLine, "no end-of-file record: the file may be cut short");
    after.Report(result);
    return result;
}

std::string EncodeIntelHex(const MemoryImage& image, std::size_t end) {
    std::string text;
    detail::ForEachRecordRun(image, end, [&](std::size_t address, std::size_t stop) {
        const auto count = static_cast<unsigned>(stop - address);
        unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF);
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X00", count, static_cast<unsigned>(address));
        text += head;
        for (std::size_t a = address; a < stop; ++a) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", image.At(a));
            text += digits;
            sum += image.At(a);
        }
        char checksum[4];
        std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        text += checksum;
        text += '\n';
    });
    text += ":00000001FF\n";
    return text;
}

} // namespace formats
