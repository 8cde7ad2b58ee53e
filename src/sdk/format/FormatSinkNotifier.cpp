#include "sdk/format/FormatSink.h"

namespace sdk {
namespace {

template <typename Call>
void guarded(FormatSink* sink, Call call) noexcept {
    if (sink == nullptr) return;
    try {
        call(*sink);
    } catch (...) {
        // The sink belongs to the application; its failure must not end the format.
    }
}

}  // namespace

void FormatSinkNotifier::OnProgress(int32_t percent) const noexcept {
    guarded(sink_, [&](FormatSink& s) { s.OnProgress(percent); });
}

void FormatSinkNotifier::OnSuccess() const noexcept {
    guarded(sink_, [](FormatSink& s) { s.OnSuccess(); });
}

void FormatSinkNotifier::OnError(uint32_t code, const char* text) const noexcept {
    guarded(sink_, [&](FormatSink& s) { s.OnError(code, text); });
}

}  // namespace sdk
