#include "sim/ValueChangeDump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// Identifier codes are short strings of the printable characters '!' to '~'.
std::string CodeFor(std::size_t index) {
    std::string code;
    do {
        code += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index != 0);
    return code;
}

// Text is handed to the output in pieces of about this size: a write per change would make
// the dump cost more than the run it records.
constexpr std::size_t kFlushBytes = 64 * 1024;

class PlainFile final : public DumpOutput {
public:
    explicit PlainFile(std::FILE* file) : m_file(file) {}
    ~PlainFile() override {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    bool Write(std::string_view text) override {
        if (std::fwrite(text.data(), 1, text.size(), m_file) == text.size())
            return true;
        m_error = std::strerror(errno);
        return false;
    }
    bool Close() override {
        std::FILE* file = m_file;
        m_file = nullptr;
        if (std::fclose(file) != 0 && m_error.empty())
            m_error = std::strerror(errno);
        return m_error.empty();
    }
    std::string Error() const override { return m_error; }

private:
    std::FILE* m_file;
    std::string m_error;
};

} // namespace

ValueChangeDump::~ValueChangeDump() = default;

bool ValueChangeDump::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        m_error = std::strerror(errno);
        return false;
    }
    Open(std::make_unique<PlainFile>(file));
    return true;
}

void ValueChangeDump::Open(std::unique_ptr<DumpOutput> output) {
    std::lock_guard lock(m_mutex);
    m_output = std::move(output);
    m_error.clear();
}

std::size_t ValueChangeDump::Declare(const std::string& scope, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_signals.push_back({scope, name, CodeFor(m_signals.size())});
    return m_signals.size() - 1;
}

void ValueChangeDump::Comment(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_comments.push_back(text);
}

void ValueChangeDump::WriteHeader() {
    m_buffer += "$version Tarvik simulated PC $end\n$timescale 1us $end\n";
    for (const std::string& comment : m_comments)
        m_buffer += "$comment " + comment + " $end\n";
    // One module per scope, in the order the scopes were first declared.
    std::vector<std::string> scopes;
    for (const Signal& s : m_signals)
        if (std::find(scopes.begin(), scopes.end(), s.scope) == scopes.end())
            scopes.push_back(s.scope);
    for (const std::string& scope : scopes) {
        m_buffer += "$scope module " + scope + " $end\n";
        for (const Signal& s : m_signals)
            if (s.scope == scope)
                m_buffer += "$var wire 1 " + s.code + " " + s.name + " $end\n";
        m_buffer += "$upscope $end\n";
    }
    m_buffer += "$enddefinitions $end\n";
    m_headerWritten = true;
}

std::uint64_t ValueChangeDump::Stamp(std::uint64_t microseconds) {
    if (!m_anyStamp) {
        m_origin = microseconds;
        m_anyStamp = true;
        m_lastStamp = 0;
        return 0;
    }
    const std::uint64_t since = microseconds > m_origin ? microseconds - m_origin : 0;
    m_lastStamp = std::max(since, m_lastStamp + 1);
    return m_lastStamp;
}

void ValueChangeDump::Flush() {
    if (m_output == nullptr || m_buffer.empty())
        return;
    if (m_error.empty() && !m_output->Write(m_buffer))
        m_error = m_output->Error();
    // After a failed write the rest is dropped: the run goes on, and Close() says the dump
    // is not complete.
    m_buffer.clear();
}

void ValueChangeDump::Record(std::uint64_t microseconds, const std::vector<Level>& levels) {
    std::lock_guard lock(m_mutex);
    if (m_output == nullptr)
        return;
    bool stamped = false;
    for (const Level& l : levels) {
        Signal& s = m_signals.at(l.signal);
        const int level = l.high ? 1 : 0;
        if (s.level == level)
            continue;
        if (!stamped) {
            if (!m_headerWritten)
                WriteHeader();
            m_buffer += '#';
            m_buffer += std::to_string(Stamp(microseconds));
            m_buffer += '\n';
            stamped = true;
        }
        s.level = level;
        m_buffer += level != 0 ? '1' : '0';
        m_buffer += s.code;
        m_buffer += '\n';
    }
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

bool ValueChangeDump::Close(std::uint64_t microseconds) {
    std::lock_guard lock(m_mutex);
    if (m_output == nullptr)
        return m_error.empty();
    if (!m_headerWritten)
        WriteHeader();
    // The last levels last until the end of the session.
    m_buffer += '#' + std::to_string(Stamp(microseconds)) + '\n';
    Flush();
    if (!m_output->Close() && m_error.empty())
        m_error = m_output->Error();
    m_output.reset();
    return m_error.empty();
}

} // namespace sim
