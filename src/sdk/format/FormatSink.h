#pragma once
// What the application implements to hear from a format: progress as increments of percent, then
// exactly one of success or error. The engine reaches it only through FormatSinkNotifier.
#include <cstdint>

namespace sdk {

class FormatSink {
public:
    virtual ~FormatSink() = default;
    virtual void OnProgress(int32_t percent) = 0;
    virtual void OnSuccess() = 0;
    virtual void OnError(uint32_t code, const char* text) = 0;
    // Further notifications of this interface, used by other SDK operations; formatting never
    // calls them.
    virtual void OnStatus(int32_t) {}
    virtual void OnStatusDetail(uint32_t, uint32_t) {}
};

// Forwards to a sink that may be null and may throw: the format must go on whatever the
// application's handler does, so a null sink is skipped and any exception is dropped here.
class FormatSinkNotifier {
public:
    explicit FormatSinkNotifier(FormatSink* sink) : sink_(sink) {}

    void OnProgress(int32_t percent) const noexcept;
    void OnSuccess() const noexcept;
    void OnError(uint32_t code, const char* text) const noexcept;

private:
    FormatSink* sink_;
};

}  // namespace sdk
