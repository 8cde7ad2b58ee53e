#pragma once
// Colours of the skin: 32-bit values with red in the low byte. The platform's system colours of
// the classic scheme stand in for the user's scheme, so that a skin looks the same everywhere.
#include <cstdint>

#include "toollib/UTValue.h"

namespace skinlib {

using GUIColour = uint32_t;
constexpr GUIColour kNoColour = toollib::kNoColour;

constexpr GUIColour kSysButtonFace = toollib::UTMakeRGB(212, 208, 200);
constexpr GUIColour kSysButtonText = toollib::UTMakeRGB(0, 0, 0);
constexpr GUIColour kSysButtonShadow = toollib::UTMakeRGB(128, 128, 128);
constexpr GUIColour kSysWindow = toollib::UTMakeRGB(255, 255, 255);
constexpr GUIColour kSysWindowText = toollib::UTMakeRGB(0, 0, 0);
constexpr GUIColour kSysHighlightText = toollib::UTMakeRGB(255, 255, 255);
constexpr GUIColour kSysGrayText = toollib::UTMakeRGB(128, 128, 128);
constexpr GUIColour kSysActiveCaption = toollib::UTMakeRGB(10, 36, 106);
constexpr GUIColour kSysGradientActiveCaption = toollib::UTMakeRGB(166, 202, 240);

// The colours a class of skinned window starts with (0 where the class gives none).
struct GUIColourDefaults {
    GUIColour text = 0;
    GUIColour textShade = 0;
    GUIColour back = 0;
    GUIColour shade = 0;
};

constexpr GUIColourDefaults kDialogColours{kSysButtonText, kSysHighlightText, kSysButtonFace, 0};
constexpr GUIColourDefaults kLabelColours{kSysWindowText, kSysHighlightText, kSysButtonFace, 0};
constexpr GUIColourDefaults kButtonColours{kSysButtonText, kSysButtonFace, kSysButtonFace,
                                           kSysButtonShadow};
constexpr GUIColourDefaults kEditColours{kSysButtonText, 0, kSysWindow, 0};
// Controls without a class of their own (progress bar, group box): the platform's colours.
constexpr GUIColourDefaults kPlainControlColours{kNoColour, kNoColour, kNoColour, kNoColour};

// Red, green and blue of a colour.
constexpr int GUIRed(GUIColour c) { return int(c & 0xFF); }
constexpr int GUIGreen(GUIColour c) { return int((c >> 8) & 0xFF); }
constexpr int GUIBlue(GUIColour c) { return int((c >> 16) & 0xFF); }

}  // namespace skinlib
