#pragma once
// The font description of skinned labels: a record of the classic 60-byte logical-font layout,
// filled from the UI description's "face,height,bold,underline,italic" text.
#include <cstdint>
#include <string_view>

namespace toollib {

struct UTLogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];
};
static_assert(sizeof(UTLogFont) == 60);

class CUTFontDescription {
public:
    // Starts as the default font: "MS Sans Serif", height -11, normal weight.
    CUTFontDescription();

    // Resets to the default font, then takes text when all five parts are present; a malformed
    // text leaves the default font. Returns true when the text was taken.
    bool Parse(std::string_view text);
    void CopyTo(UTLogFont& out) const;
    const UTLogFont& Get() const { return font_; }

    static UTLogFont DefaultFont();

private:
    UTLogFont font_;
};

}  // namespace toollib
