// What the two text formats share: walking a file line by line, the hexadecimal byte
// pairs of a record, and storing a record's bytes into an image with the checks that
// every byte lands inside the memory and that no address is given twice.
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats::detail {

// Calls visit(lineNumber, line) for every line with its line end and surrounding blanks
// removed; stops at the first result that is not ok, or when visit sets stop.
template <typename Visit> DecodeResult ForEachLine(std::string_view text, Visit visit) {
    unsigned number = 0;
    std::size_t start = 0;
    bool stop = false;
    while (start < text.size() && !stop) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        DecodeResult result = visit(number, line, stop);
        if (!result.ok)
            return result;
    }
    return {};
}

// The bytes of a string of hexadecimal digit pairs (either case), or the reason it is not
// one.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view digits, std::string& why);

// Stores bytes at consecutive addresses, remembering which line gave each address.
class RecordStore {
public:
    explicit RecordStore(MemoryImage& image) : m_image(image), m_lineOf(image.Size(), 0) {}
    // One byte of the record on the given line; refused outside the memory or where an
    // earlier record gave the address already.
    DecodeResult Store(unsigned line, std::uint64_t address, std::uint8_t value);

private:
    MemoryImage& m_image;
    std::vector<unsigned> m_lineOf;
};

std::string Hex(std::uint64_t value, int digits);

// Calls record(address, stop) for each record a writer puts out for bytes 0 to end - 1 of
// the image: the runs of set bytes, each cut at every 16-byte boundary.
template <typename Record>
void ForEachRecordRun(const MemoryImage& image, std::size_t end, Record record) {
    constexpr std::size_t kPerRecord = 16;
    std::size_t address = 0;
    while (address < end) {
        if (!image.IsSet(address)) {
            ++address;
            continue;
        }
        std::size_t stop = address;
        while (stop < end && image.IsSet(stop) && stop < (address / kPerRecord + 1) * kPerRecord)
            ++stop;
        record(address, stop);
        address = stop;
    }
}

} // namespace formats::detail
