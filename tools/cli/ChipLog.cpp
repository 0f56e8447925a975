#include "tools/cli/ChipLog.h"

#include "tools/cli/JsonText.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

std::string OrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

} // namespace

std::string ChipRecordLine(const ChipRecord& r) {
    char crc[16] = "null";
    if (r.crc32)
        std::snprintf(crc, sizeof crc, "\"%08x\"", *r.crc32);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
    return "{\"time\":" + JsonString(r.time) + ",\"port\":" + JsonString(r.port) +
           ",\"adapter\":" + JsonString(r.adapter) + ",\"part\":" + JsonString(r.part) +
           ",\"signature\":" + OrNull(r.signature) + ",\"file\":" + JsonString(r.file) +
           ",\"crc32\":" + crc +
           ",\"serial\":" + (r.serial ? std::to_string(*r.serial) : std::string("null")) +
           ",\"result\":" + JsonString(r.result) + ",\"message\":" + JsonString(r.message) +
           ",\"seconds\":" + seconds + "}\n";
}

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

ChipLog::~ChipLog() {
    if (m_fd >= 0)
        close(m_fd);
}

std::string ChipLog::Open(const std::string& path) {
    m_path = path;
    // Not O_NONBLOCK: a FIFO's reader (a station's monitor) is waited for like a file.
    m_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return "the log " + path + " cannot be opened: " + std::strerror(errno);
    struct stat st {};
    if (fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(m_fd);
        m_fd = -1;
        return "the log " + path + " is a folder";
    }
    return {};
}

std::string ChipLog::Append(const std::string& line) {
    if (m_fd < 0)
        return "the log " + m_path + " is not open";
    std::string text = line;
    // A line cut short before (a full disk, a crash) would swallow this one. Whether the log
    // ends in one is seen under the log's lock, which every station takes for its append:
    // another's line being written could look cut short.
    const bool locked = flock(m_fd, LOCK_EX) == 0;
    struct stat st {};
    char last = '\n';
    if (fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const int reader = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (reader >= 0) {
            if (pread(reader, &last, 1, st.st_size - 1) != 1)
                last = '\n';
            close(reader);
        }
    }
    if (last != '\n')
        text.insert(0, "\n");
    ssize_t n;
    do
        n = write(m_fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    const int error = errno;
    if (locked)
        flock(m_fd, LOCK_UN);
    if (n < 0)
        return "the log " + m_path + " cannot be written: " + std::strerror(error);
    if (static_cast<std::size_t>(n) != text.size())
        return "the log " + m_path + " took only " + std::to_string(n) + " of " +
               std::to_string(text.size()) + " bytes of the line (is the disk full?)";
    return {};
}

} // namespace cli
