/*
 * Adds the engine's increments into one percentage and redraws the bar on the same line with a
 * carriage return. end breaks the line only after a bar was drawn, so an error that comes before
 * any progress prints nothing.
 */
#include "ProgressBar.h"

#include <algorithm>

namespace dkformat {

ProgressBar::ProgressBar(std::ostream& out, int width) : out_(out), width_(std::max(width, 1)) {}

// The engine reports increments; their sum stays below 100 until the end, which OnSuccess fills.
void ProgressBar::OnProgress(int32_t percent) {
    percent_ = std::clamp(percent_ + std::max(percent, 0), 0, 100);
    draw();
}

void ProgressBar::OnSuccess() {
    percent_ = 100;
    draw();
    end();
}

void ProgressBar::OnError(uint32_t, const char* text) {
    errorText_ = text != nullptr ? text : "";
    end();
}

void ProgressBar::draw() {
    // For example, width 40 at 37% gives 14 '#' and 26 '.'.
    const int filled = percent_ * width_ / 100;
    out_ << '\r' << '[' << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(width_ - filled), '.') << "] ";
    out_.width(3);
    out_ << percent_ << '%' << std::flush;
    drawn_ = true;
}

void ProgressBar::end() {
    if (drawn_) out_ << '\n' << std::flush;
    drawn_ = false;
}

}  // namespace dkformat
