#pragma once
// The string-table texts that tell the user how a format ended, shared by the window and the
// headless formatter.
#include <cstdint>

namespace bootutility::job {

constexpr int kFormatDoneText = 45;       // "Your Datakite was formated successfully. "
constexpr int kFormatCompleteCaption = 49;
constexpr int kFormatErrorCaption = 48;
constexpr int kUnsupportedKeyText = 30;   // "The connected device is not supported. ..."
constexpr int kNoDeviceText = 72;         // "No device detected"

struct FormatErrorText {
    int text;   // string id
    bool ends;  // the program ends after the message
};

// The text of a FormatErrorCode; an unknown code reads as a general failure.
FormatErrorText TextOfFormatError(uint32_t code);

}  // namespace bootutility::job
