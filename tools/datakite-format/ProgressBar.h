#pragma once
// The format's sink for a terminal: the engine's progress increments drawn as one bar that is
// redrawn in place, completed on success and ended with a line break either way.
#include <cstdint>
#include <ostream>
#include <string>

#include "sdk/format/FormatSink.h"

namespace dkformat {

class ProgressBar : public sdk::FormatSink {
public:
    explicit ProgressBar(std::ostream& out, int width = 40);

    void OnProgress(int32_t percent) override;
    void OnSuccess() override;
    void OnError(uint32_t code, const char* text) override;

    int Percent() const { return percent_; }
    // The engine's words for the failure, empty until OnError.
    const std::string& ErrorText() const { return errorText_; }

private:
    void draw();
    void end();

    std::ostream& out_;
    int width_;
    int percent_ = 0;
    bool drawn_ = false;
    std::string errorText_;
};

}  // namespace dkformat
