#pragma once
// The process-wide logger: filters a record by level, formats it into one line and hands the
// line to every sink registered for that level.
//
// Format directives: %D date ("Dec  5 2026"), %T time (hh:mm:ss), %L line, %N file, %M message,
// %P level name, %m text of the record's errno, %p process id, %t thread id. Any other
// character after '%' is copied with it, and a '%' at the end is copied as it is. Lines are cut
// to 8191 characters.
#include <map>
#include <shared_mutex>
#include <string>

#include "sdk/support/LogRecord.h"
#include "sdk/support/LogSink.h"

namespace sdk {

class CLogger {
public:
    static constexpr int kLineSize = 8192;  // at most 8191 characters and the NUL
    static constexpr size_t kFormatLength = 255;

    CLogger();

    // False for a null sink, levels 0, or a name already registered (the first stays); levels
    // without any of the ten bits register the name with no level. The logger does not own
    // sinks; a sink must stay alive while registered.
    bool RegisterSink(const std::string& name, CLogSink* sink, int levels = kLogAllLevels);
    // False when no sink has that name.
    bool UnregisterSink(const std::string& name);

    // Keeps at most 255 characters; a null format changes nothing.
    void SetFormat(const char* format);
    std::string Format() const;
    // Records whose level is not in the mask are dropped (all pass at first).
    void SetLevelMask(int mask);
    int LevelMask() const;

    void Log(const CLogRecord& record) const;
    // The line the current format makes of the record.
    std::string FormatLine(const CLogRecord& record) const;

private:
    size_t FormatInto(const CLogRecord& record, char* out, size_t size) const;

    mutable std::shared_mutex m_mutex;  // sinks and format change rarely, logging reads them
    std::map<std::string, CLogSink*> m_sinksByName;
    std::multimap<int, CLogSink*> m_sinksByLevel;
    std::map<int, std::string> m_levelNames;
    int m_levelMask = -1;
    std::string m_format = "[%p:%t] | %M";
};

}  // namespace sdk
