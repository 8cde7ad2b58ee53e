#pragma once
// Where formatted log lines go. The logger hands a line to a sink only while its enabled flag
// is exactly 1 (the flag starts at 1).
#include <atomic>

namespace sdk {

class CLogSink {
public:
    virtual ~CLogSink() = default;
    virtual void Write(int level, const char* line) = 0;

    int Enabled() const { return m_enabled.load(); }
    void SetEnabled(int enabled) { m_enabled.store(enabled); }

private:
    std::atomic<int> m_enabled{1};
};

}  // namespace sdk
