// A file that a program writes a trace into while it runs (the simulated PC's lines as a
// Value Change Dump), which may be a regular file, a FIFO that a viewer reads, or a device.
//
// Nothing about it may stop the program for ever or cost the user a file: it is opened
// without blocking, so a FIFO that no program reads is refused at once; a name that leads
// to one of the program's own files (the image a command reads, the chip's state) is
// refused before anything is truncated; a reader that falls behind is waited for only
// until a stop signal comes; a reader that goes away is a failed write, not a SIGPIPE.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file the program uses, which a trace must never overwrite.
struct FileInUse {
    std::string path;
    std::string what; // "the file the command reads", ...
};

class TraceFile {
public:
    // Opens (and, for a regular file, empties) path; nullptr with the reason in error when
    // it cannot be written or is one of `inUse` under any name.
    static std::unique_ptr<TraceFile> Open(const std::string& path,
                                           const std::vector<FileInUse>& inUse, std::string& error);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Writes all of text; false when it could not, with the reason in Error().
    bool Write(std::string_view text);
    // Closes the file; false when that failed or an earlier write did.
    bool Close();
    const std::string& Error() const { return m_error; }

private:
    TraceFile(int fd, bool pipe) : m_fd(fd), m_pipe(pipe) {}
    bool WriteSome(std::string_view& text);
    bool AwaitRoom();
    bool Fail(std::string reason);

    int m_fd;
    bool m_pipe; // a FIFO or a socket: its reader can fall behind or go away
    std::string m_error;
};

} // namespace platform
