// The log of a programming station (--log FILE): one JSON line per chip, appended.
//
// Each line goes to the file in one write() on a descriptor opened with O_APPEND, so that
// stations sharing a log never interleave their lines and a crash leaves whole lines
// behind. Should a line have been cut short all the same (a full disk, a power cut), the next
// line starts on a line of its own, so that only the cut line is lost to a reader; stations
// hold the log's flock for the append, so that one's line being written never looks cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct ChipRecord {
    std::string time; // UTC, ISO 8601 with milliseconds: "2026-12-30T15:04:05.123Z"
    std::string port; // "LPT1"
    std::string adapter;
    std::string part;
    std::string signature;               // "1E 93 03"; empty when the chip did not say
    std::string file;                    // the image's file name as given
    std::optional<std::uint32_t> crc32;  // of the file's bytes; none when it could not be read
    std::optional<std::uint64_t> serial; // the number the chip was given
    std::string result;                  // "ok", "failed" or "stopped"
    std::string message;                 // the summary, or what went wrong
    double seconds = 0;
};

// The line of a record, its line end included: the fields in the order above, a missing
// one as null.
std::string ChipRecordLine(const ChipRecord& record);
// The time of now as ChipRecord::time has it.
std::string UtcTimestamp();

class ChipLog {
public:
    ChipLog() = default;
    ~ChipLog();
    ChipLog(const ChipLog&) = delete;
    ChipLog& operator=(const ChipLog&) = delete;

    // Opens (or creates) the log for appending; the reason when it cannot.
    std::string Open(const std::string& path);
    // Appends one line in one write; the reason when it could not be written whole.
    std::string Append(const std::string& line);
    bool IsOpen() const { return m_fd >= 0; }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace cli
