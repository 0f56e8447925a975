#include "sim/ValueChangeDump.h"

#include <algorithm>
#include <cerrno>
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

} // namespace

ValueChangeDump::~ValueChangeDump() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool ValueChangeDump::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_file = std::fopen(path.c_str(), "w");
    if (m_file == nullptr) {
        m_error = std::strerror(errno);
        return false;
    }
    return true;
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
    std::fputs("$version Tarvik simulated PC $end\n$timescale 1ns $end\n", m_file);
    for (const std::string& comment : m_comments)
        std::fprintf(m_file, "$comment %s $end\n", comment.c_str());
    // One module per scope, in the order the scopes were first declared.
    std::vector<std::string> scopes;
    for (const Signal& s : m_signals)
        if (std::find(scopes.begin(), scopes.end(), s.scope) == scopes.end())
            scopes.push_back(s.scope);
    for (const std::string& scope : scopes) {
        std::fprintf(m_file, "$scope module %s $end\n", scope.c_str());
        for (const Signal& s : m_signals)
            if (s.scope == scope)
                std::fprintf(m_file, "$var wire 1 %s %s $end\n", s.code.c_str(), s.name.c_str());
        std::fputs("$upscope $end\n", m_file);
    }
    std::fputs("$enddefinitions $end\n", m_file);
    m_headerWritten = true;
}

std::uint64_t ValueChangeDump::Stamp(std::uint64_t microseconds) {
    if (!m_anyStamp) {
        m_origin = microseconds;
        m_anyStamp = true;
        m_lastStamp = 0;
        return 0;
    }
    const std::uint64_t ns = microseconds > m_origin ? (microseconds - m_origin) * 1000 : 0;
    m_lastStamp = std::max(ns, m_lastStamp + 1);
    return m_lastStamp;
}

void ValueChangeDump::Record(std::uint64_t microseconds, const std::vector<Level>& levels) {
    std::lock_guard lock(m_mutex);
    if (m_file == nullptr)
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
            std::fprintf(m_file, "#%llu\n", static_cast<unsigned long long>(Stamp(microseconds)));
            stamped = true;
        }
        s.level = level;
        std::fprintf(m_file, "%d%s\n", level, s.code.c_str());
    }
}

bool ValueChangeDump::Close(std::uint64_t microseconds) {
    std::lock_guard lock(m_mutex);
    if (m_file == nullptr)
        return m_error.empty();
    if (!m_headerWritten)
        WriteHeader();
    // The last levels last until the end of the session.
    std::fprintf(m_file, "#%llu\n", static_cast<unsigned long long>(Stamp(microseconds)));
    const bool failed = std::ferror(m_file) != 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (failed || !closed) {
        m_error = failed ? "a write failed" : std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace sim
