/*
 * Turns records into text lines and hands them to sinks. Each sink is kept twice: once by name,
 * which keeps names unique and lets UnregisterSink find it, and once per level bit in a multimap
 * that Log looks up by the record's level. Log and FormatLine share FormatInto, which walks the
 * format string and writes through LineWriter into a fixed buffer. A shared_mutex lets these
 * readers run together, while the setters and registration take it exclusively.
 */
#include "sdk/support/Logger.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "os/Clock.h"
#include "os/Process.h"

namespace sdk {
namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Appends to a fixed buffer, cutting what does not fit and keeping the NUL.
class LineWriter {
public:
    // Writes out[0] at once, so size must be at least 1.
    LineWriter(char* out, size_t size) : m_out(out), m_size(size) { m_out[0] = '\0'; }

    // Stops at the NUL or after max characters, whichever comes first.
    void Put(const char* text, size_t max = SIZE_MAX) {
        // The m_length + 1 < m_size test keeps the last byte for the NUL: with 8192 bytes, at most
        // 8191 characters go in and the rest is dropped.
        for (size_t i = 0; i < max && text[i] != '\0' && m_length + 1 < m_size; ++i) m_out[m_length++] = text[i];
        m_out[m_length] = '\0';
    }
    void Put(char c) {
        const char text[2] = {c, '\0'};
        Put(text);
    }
    void PutNumber(long long n) {
        char text[24];
        std::snprintf(text, sizeof text, "%lld", n);
        Put(text);
    }
    size_t Length() const { return m_length; }

private:
    char* m_out;
    size_t m_size;
    size_t m_length = 0;
};

void putDate(LineWriter& w, std::time_t t) {
    const std::tm tm = os::localTime(t);
    char text[32];
    // tm_mon % 12 keeps the index inside kMonths, and %2d pads a one-digit day with a space.
    std::snprintf(text, sizeof text, "%s %2d %d", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900);
    w.Put(text);
}

void putTime(LineWriter& w, std::time_t t) {
    const std::tm tm = os::localTime(t);
    char text[16];
    // Each field is reduced below 100 so the text fits its 16 bytes.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100, tm.tm_sec % 100);
    w.Put(text);
}

void putErrorText(LineWriter& w, int error) {
    char buffer[256];
    w.Put(strerror_r(error, buffer, sizeof buffer));  // the thread-safe form
}

}  // namespace

CLogger::CLogger()
    : m_levelNames{{kLogTrace, "TRACE"},     {kLogDebug, "DEBUG"},       {kLogInfo, "INFO"},
                   {kLogNotice, "NOTICE"},   {kLogWarning, "WARNING"},   {kLogStartup, "STARTUP"},
                   {kLogError, "ERROR"},     {kLogCritical, "CRITICAL"}, {kLogAlert, "ALERT"},
                   {kLogEmergency, "EMERGENCY"}} {}

bool CLogger::RegisterSink(const std::string& name, CLogSink* sink, int levels) {
    if (sink == nullptr || levels == 0) return false;
    std::unique_lock lock(m_mutex);
    // A name already taken fails before any level entry is added, so the first sink keeps its
    // levels.
    if (!m_sinksByName.emplace(name, sink).second) return false;
    // Walks the ten level bits: levels 0x006 puts the sink under Debug and Info, and any higher
    // bits are ignored.
    for (int bit = kLogTrace; bit <= kLogEmergency; bit <<= 1) {
        if ((levels & bit) != 0) m_sinksByLevel.emplace(bit, sink);
    }
    return true;
}

bool CLogger::UnregisterSink(const std::string& name) {
    std::unique_lock lock(m_mutex);
    const auto found = m_sinksByName.find(name);
    if (found == m_sinksByName.end()) return false;
    CLogSink* sink = found->second;
    m_sinksByName.erase(found);
    std::erase_if(m_sinksByLevel, [sink](const auto& entry) { return entry.second == sink; });
    return true;
}

void CLogger::SetFormat(const char* format) {
    if (format == nullptr) return;
    std::unique_lock lock(m_mutex);
    m_format.assign(format, strnlen(format, kFormatLength));
}

std::string CLogger::Format() const {
    std::shared_lock lock(m_mutex);
    return m_format;
}

void CLogger::SetLevelMask(int mask) {
    std::unique_lock lock(m_mutex);
    m_levelMask = mask;
}

int CLogger::LevelMask() const {
    std::shared_lock lock(m_mutex);
    return m_levelMask;
}

void CLogger::Log(const CLogRecord& record) const {
    std::shared_lock lock(m_mutex);
    if ((m_levelMask & record.level) == 0) return;
    char line[kLineSize];
    FormatInto(record, line, sizeof line);
    // Entries are keyed by single bits, so only a record whose level is exactly one bit reaches
    // any sink.
    const auto [first, last] = m_sinksByLevel.equal_range(record.level);
    for (auto it = first; it != last; ++it) {
        // Write runs under the shared lock, so a sink must not call this logger's setters or
        // registration from inside it, because those wait for the exclusive lock.
        if (it->second->Enabled() == 1) it->second->Write(record.level, line);
    }
}

std::string CLogger::FormatLine(const CLogRecord& record) const {
    std::vector<char> line(kLineSize);
    std::shared_lock lock(m_mutex);
    const size_t length = FormatInto(record, line.data(), line.size());
    return std::string(line.data(), length);
}

size_t CLogger::FormatInto(const CLogRecord& record, char* out, size_t size) const {
    LineWriter w(out, size);
    const std::string& f = m_format;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 == f.size()) {
            w.Put(f[i]);
            continue;
        }
        const char directive = f[++i];
        switch (directive) {
            case 'D': putDate(w, record.time); break;
            case 'T': putTime(w, record.time); break;
            case 'L': w.PutNumber(record.line); break;
            // Bounded by the array size, so a field without its NUL is not read past its end.
            case 'N': w.Put(record.file, sizeof record.file); break;
            case 'M': w.Put(record.message, sizeof record.message); break;
            case 'P': {
                const auto name = m_levelNames.find(record.level);
                if (name != m_levelNames.end()) w.Put(name->second.c_str());
                break;
            }
            case 'm': putErrorText(w, record.error); break;
            case 'p': w.PutNumber(os::processId()); break;
            case 't': w.PutNumber(record.thread); break;
            default:
                // An unknown directive is copied with its '%': "%x" gives "%x" and "%%" gives
                // "%%".
                w.Put('%');
                w.Put(directive);
        }
    }
    return w.Length();
}

}  // namespace sdk
