#include "formats/SRecord.h"

#include "formats/TextRecords.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace formats {

namespace {

using detail::Hex;

// Address bytes of each record type; 0 for S4, which the format reserves.
constexpr unsigned kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

std::string Record(char type, const std::vector<std::uint8_t>& addressAndData) {
    std::string text = "S";
    text += type;
    const auto count = static_cast<unsigned>(addressAndData.size() + 1);
    unsigned sum = count;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", count);
    text += digits;
    for (std::uint8_t b : addressAndData) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
        sum += b;
    }
    std::snprintf(digits, sizeof digits, "%02X", ~sum & 0xFF);
    text += digits;
    text += '\n';
    return text;
}

} // namespace

DecodeResult DecodeSRecord(std::string_view text, MemoryImage& image) {
    detail::RecordStore store(image);
    detail::RecordsAfterEnd after;
    unsigned dataRecords = 0;
    // The data records the last S5 or S6 counted; a file whose count covers every data
    // record is whole even without its end record (srec_cat writes such files).
    std::optional<unsigned> counted;
    unsigned widestData = 1;
    unsigned lastLine = 0;
    DecodeResult result = detail::ForEachLine(text, [&](unsigned line, std::string_view record,
                                                        bool&) {
        const bool looksLikeRecord =
            record.size() >= 2 && record[0] == 'S' && record[1] >= '0' && record[1] <= '9';
        // The start address ends the file; records after it are counted for a warning.
        if (after.HasEnded()) {
            if (looksLikeRecord)
                after.Seen(line);
            return DecodeResult{};
        }
        lastLine = line;
        if (!looksLikeRecord)
            return DecodeResult::Fail(line, "not an S-record (no 'S' and type digit at its "
                                            "start)");
        const unsigned type = static_cast<unsigned>(record[1] - '0');
        if (kAddressBytes[type] == 0)
            return DecodeResult::Fail(line, "S4 is a reserved record type");
        std::string why;
        const auto bytes = detail::HexBytes(record.substr(2), why);
        if (!bytes)
            return DecodeResult::Fail(line, why);
        const std::vector<std::uint8_t>& b = *bytes;
        if (b.empty())
            return DecodeResult::Fail(line, "the record is too short");
        const unsigned count = b[0];
        if (b.size() != count + 1u)
            return DecodeResult::Fail(line, "the byte count says " + std::to_string(count) +
                                                " bytes, the record carries " +
                                                std::to_string(b.size() - 1));
        const unsigned addressBytes = kAddressBytes[type];
        if (count < addressBytes + 1)
            return DecodeResult::Fail(line, "the record is too short for its address");
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < b.size(); ++i)
            sum += b[i];
        const auto expected = static_cast<std::uint8_t>(~sum & 0xFF);
        if (expected != b.back())
            return DecodeResult::Fail(line, "checksum error: the record says " + Hex(b.back(), 2) +
                                                ", its bytes need " + Hex(expected, 2));
        std::uint64_t address = 0;
        for (unsigned i = 0; i < addressBytes; ++i)
            address = (address << 8) | b[1 + i];
        const std::size_t dataStart = 1 + addressBytes;
        const std::size_t dataEnd = b.size() - 1;
        switch (type) {
        case 0: // header: a name, nothing for the chip
            break;
        case 1:
        case 2:
        case 3:
            ++dataRecords;
            widestData = std::max(widestData, type);
            for (std::size_t i = dataStart; i < dataEnd; ++i) {
                DecodeResult stored = store.Store(line, address + (i - dataStart), b[i]);
                if (!stored.ok)
                    return stored;
            }
            break;
        case 5:
        case 6:
            if (address != dataRecords)
                return DecodeResult::Fail(line, "the record count says " + std::to_string(address) +
                                                    " data records, the file has " +
                                                    std::to_string(dataRecords) + " before it");
            counted = dataRecords;
            break;
        default: // 7, 8, 9: the start address, which ends the file
            after.Ended(line, "the S" + std::to_string(type) + " record");
            break;
        }
        return DecodeResult{};
    });
    if (!result.ok)
        return result;
    if (!after.HasEnded() && counted != dataRecords) {
        // S3 data goes with an S7 end, S2 with S8, S1 with S9.
        const std::string end = "S" + std::to_string(10 - widestData);
        result.warnings.push_back(
            {lastLine, "the file has no " + end + " end record" +
                           (counted ? ", and data records follow its last record count"
                                    : " and no record count") +
                           ": it may be cut short"});
    }
    after.Report(result);
    return result;
}

std::string EncodeSRecord(const MemoryImage& image, std::size_t end) {
    const std::string name = "tarvik-cli";
    std::string text = Record('0', [&] {
        std::vector<std::uint8_t> header{0x00, 0x00};
        header.insert(header.end(), name.begin(), name.end());
        return header;
    }());
    unsigned records = 0;
    detail::ForEachRecordRun(image, end, [&](std::size_t address, std::size_t stop) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(address >> 8),
                                        static_cast<std::uint8_t>(address & 0xFF)};
        for (std::size_t a = address; a < stop; ++a)
            bytes.push_back(image.At(a));
        text += Record('1', bytes);
        ++records;
    });
    text += Record(
        '5', {static_cast<std::uint8_t>(records >> 8), static_cast<std::uint8_t>(records & 0xFF)});
    text += Record('9', {0x00, 0x00});
    return text;
}

} // namespace formats
