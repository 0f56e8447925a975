// What the two text formats share: walking a file line by line (comments and blank lines
// skipped, every kind of line end), the hexadecimal byte pairs of a record, storing a
// record's bytes into an image with the checks that every byte lands inside the memory and
// that no address is given twice, and counting the records left after the end record.
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats::detail {

// Whether a line, blanks removed, is a comment: other programmers' readers skip lines that
// start with ';' or '#', and so do ours, so that a note above the records changes nothing.
inline bool IsCommentLine(std::string_view line) {
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Calls visit(lineNumber, line, stop) for every line that holds something other than blanks
// or a comment, with the blanks around it removed. A line ends at LF, CR LF or a lone CR (old
// Macintosh tools end lines with CR alone). Stops at the first result that is not ok, or
// when visit sets stop.
template <typename Visit> DecodeResult ForEachLine(std::string_view text, Visit visit) {
    unsigned number = 0;
    std::size_t start = 0;
    bool stop = false;
    while (start < text.size() && !stop) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::size_t next = end + 1;
        if (end == std::string_view::npos)
            end = next = text.size();
        else if (text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        std::string_view line = text.substr(start, end - start);
        start = next;
        ++number;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || IsCommentLine(line))
            continue;
        DecodeResult result = visit(number, line, stop);
        if (!result.ok)
            return result;
    }
    return {};
}

// How many lines the walk above counts in text: one more than its line ends.
unsigned LineCount(std::string_view text);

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

// Records after a file's end record, which a reader leaves unread: counted, so that the user
// hears of them once, at the first of them.
class RecordsAfterEnd {
public:
    void Ended(unsigned line, std::string endRecord) {
        m_endLine = line;
        m_endRecord = std::move(endRecord);
    }
    bool HasEnded() const { return m_endLine != 0; }
    void Seen(unsigned line) {
        if (m_count++ == 0)
            m_firstLine = line;
    }
    // Adds the warning to result when there were any.
    void Report(DecodeResult& result) const;

private:
    unsigned m_endLine = 0;
    std::string m_endRecord;
    unsigned m_count = 0;
    unsigned m_firstLine = 0;
};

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
