/*
 * Holds the skin state shared by the skinned windows and applies it to the attached CGUIWindow
 * adapter. LoadProperties fills the fields through the virtual setters, so the overrides in a
 * window class react to each value. ApplyLayout then picks one of three layout routines by
 * layoutMode_; each reads the window and sibling rectangles and places the window through Place or
 * Move. Without an attached window, loading still stores values, but layout returns 0.
 */
#include "skinlib/GUIProperties.h"

#include <string>

#include "skinlib/GUILayout.h"
#include "skinlib/GUILayoutFlags.h"

namespace skinlib {
namespace {

int clampInt(int64_t v) {
    return GUIRect::Clamp(v);
}

}  // namespace

CGUIProperties::CGUIProperties(const GUIColourDefaults& colours)
    : backColour_(colours.back),
      shadeColour_(colours.shade),
      textColour_(colours.text),
      textShadeColour_(colours.textShade) {}

CGUIProperties::~CGUIProperties() = default;

int CGUIProperties::LoadProperties(const toollib::CUTXMLPropertiesReader& reader) {
    if (!reader.IsValid()) return 0;
    uint32_t colour = 0;
    if (reader.GetRGB("RGBBack", colour)) SetBackColor(colour);
    if (reader.GetRGB("RGBShade", colour)) SetShadeColor(colour);
    if (reader.GetRGB("RGBTxt", colour)) SetTextColor(colour);
    if (reader.GetRGB("RGBTxtShade", colour)) SetTextShadeColor(colour);
    int value = 0;
    if (reader.GetBool("Trnsprnt", value)) SetTransparent(value);
    if (reader.GetInt("Opacity", value)) SetOpacity(value);
    if (reader.GetInt("TxtID", value)) SetTextID(value);
    // Show=0 hides the window only when one is already attached; otherwise it is not remembered.
    if (reader.GetBool("Show", value) && value == 0 && window_) window_->Hide();
    if (reader.GetInt("PosType", value)) layoutMode_ = value;
    // The flag texts are read by the rules of the mode just read, and only ever add bits.
    std::string text;
    if (reader.GetString("AnchorFlags", text)) flags_ |= ParseLayoutFlags(layoutMode_, text);
    if (reader.GetString("AlignFlags", text)) flags_ |= ParseLayoutFlags(layoutMode_, text);
    if (reader.GetInt("RefCtrlID", value)) refId_ = value;
    long number = 0;
    if (reader.GetLong("X", number)) stored_.left = clampInt(number);
    if (reader.GetLong("Y", number)) stored_.top = clampInt(number);
    // Width and Height are added to the X and Y read just before them, so without X the current
    // left is used; the 64-bit sum keeps the result in range.
    if (reader.GetLong("Width", number)) stored_.right = clampInt((int64_t)stored_.left + number);
    if (reader.GetLong("Height", number)) stored_.bottom = clampInt((int64_t)stored_.top + number);
    if (reader.GetLong("TopDiff", number)) margins_.top = clampInt(number);
    if (reader.GetLong("BotmDiff", number)) margins_.bottom = clampInt(number);
    if (reader.GetLong("RightDiff", number)) margins_.right = clampInt(number);
    if (reader.GetLong("LeftDiff", number)) margins_.left = clampInt(number);
    return 1;
}

int CGUIProperties::ApplyLayout() {
    if (!window_) return 0;
    switch (layoutMode_) {
        case kLayoutAbsolute: return LayoutAbsolute();
        case kLayoutAnchored: return LayoutAnchoredToParent();
        case kLayoutBeside: return LayoutBesideReference();
        // An unknown mode returns 0 and leaves the window where it is.
        default: return 0;
    }
}

// Moves and repaints the window, then makes the placed rectangle the stored one, so a later
// absolute layout uses it.
void CGUIProperties::Place(const GUIRect& r) {
    window_->Move(r);
    window_->Invalidate();
    StoreRect(r, true);
}

int CGUIProperties::LayoutAbsolute() {
    GUIRect s = stored_;
    // An empty stored rectangle means none was loaded, so the window's current rectangle is used.
    // With a parent, the window is then moved onto its own place and that place is stored.
    if (s.Width() == 0 && s.Height() == 0) {
        s = window_->GetRect();
        if (!window_->HasParent()) {
            window_->Resize(s.Width(), s.Height());
            return 1;
        }
    }
    if (!window_->HasParent()) {
        // A top-level window without owner keeps its place; only its size is the skin's.
        window_->Resize(s.Width(), s.Height());
        return 1;
    }
    window_->Move(s);
    StoreRect(s, true);
    return 1;
}

int CGUIProperties::LayoutAnchoredToParent() {
    if (!window_->HasParent()) return 0;
    // With no anchor bits there is nothing to hold, and this still counts as placed.
    if (flags_ == 0) return 1;
    const GUIRect reference =
        window_->GetSiblingClientRect(refId_).value_or(window_->GetParentClientRect());
    Place(LayoutAnchored(window_->GetRect(), reference, flags_, margins_));
    return 1;
}

int CGUIProperties::LayoutBesideReference() {
    if (!window_->HasParent() || flags_ == 0) return 0;
    const auto reference = window_->GetSiblingRect(refId_);
    // Beside needs the reference sibling; if it is not found, the window stays and 0 is returned.
    if (!reference) return 0;
    Place(LayoutBeside(window_->GetRect(), *reference, flags_, margins_));
    return 1;
}

int CGUIProperties::ReapplyText() {
    return textId_ != 0 ? SetTextID(textId_) : 0;
}

GUIColour CGUIProperties::SetBackColor(GUIColour colour) {
    const GUIColour previous = backColour_;
    backColour_ = colour;
    return previous;
}

GUIColour CGUIProperties::SetShadeColor(GUIColour colour) {
    const GUIColour previous = shadeColour_;
    shadeColour_ = colour;
    return previous;
}

GUIColour CGUIProperties::SetTextColor(GUIColour colour) {
    const GUIColour previous = textColour_;
    textColour_ = colour;
    return previous;
}

GUIColour CGUIProperties::SetTextShadeColor(GUIColour colour) {
    const GUIColour previous = textShadeColour_;
    textShadeColour_ = colour;
    return previous;
}

int CGUIProperties::SetTransparent(int transparent) {
    transparent_ = transparent;
    return 1;
}

int CGUIProperties::SetOpacity(int opacity) {
    // The unsigned cast turns negatives into large values, so -1 is rejected along with 256 and
    // above.
    if (!window_ || !window_->IsLayered() || static_cast<unsigned>(opacity) >= 256) return 0;
    opacity_ = opacity;
    return 1;
}

int CGUIProperties::SetTextID(int id) {
    textId_ = id;
    return 1;
}

void CGUIProperties::SetRegion(GUIRegion region) {
    region_ = std::move(region);
}

int CGUIProperties::GetLayoutMode() const {
    return layoutMode_;
}

void CGUIProperties::StoreRect(const GUIRect& r, bool replace) {
    if (replace) {
        stored_ = r;
        return;
    }
    // Keeps the stored top-left and takes only the size: stored {10,10,...} with r of 50x30 gives
    // {10,10,60,40}.
    stored_.right = clampInt((int64_t)stored_.left + r.Width());
    stored_.bottom = clampInt((int64_t)stored_.top + r.Height());
}

void CGUIProperties::AttachWindow(std::unique_ptr<CGUIWindow> window) {
    // Replacing the unique_ptr destroys any previous adapter.
    window_ = std::move(window);
}

void CGUIProperties::DetachWindow() {
    window_.reset();
}

}  // namespace skinlib
