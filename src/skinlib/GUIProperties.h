#pragma once
// The skin properties every skinned window carries: colours, text id, visibility and layout
// rule, loaded from the window's element of the UI description and applied to its live window.
// Window classes derive from it and override the operations that must show a change.
#include <cstdint>
#include <memory>

#include "skinlib/GUIColours.h"
#include "skinlib/GUIRect.h"
#include "skinlib/GUIWindow.h"
#include "toollib/UTXMLPropertiesReader.h"

namespace skinlib {

class CGUIProperties {
public:
    explicit CGUIProperties(const GUIColourDefaults& colours = {});
    virtual ~CGUIProperties();
    CGUIProperties(const CGUIProperties&) = delete;
    CGUIProperties& operator=(const CGUIProperties&) = delete;

    // The common keys, in their order; 0 for an empty reader. Subclasses read their own keys
    // after calling this.
    virtual int LoadProperties(const toollib::CUTXMLPropertiesReader& reader);
    // Places the window by its layout mode: 1 when placed, 0 when the mode's conditions fail.
    virtual int ApplyLayout();
    // Shows the text of the text id again (after a language change); 0 when the id is 0.
    virtual int ReapplyText();
    // The colour setters return the previous colour.
    virtual GUIColour SetBackColor(GUIColour colour);
    virtual GUIColour SetShadeColor(GUIColour colour);
    virtual GUIColour SetTextColor(GUIColour colour);
    virtual GUIColour SetTextShadeColor(GUIColour colour);
    virtual int SetTransparent(int transparent);
    // Stored only for a layered window and a value below 256 (taken as unsigned): 1, else 0.
    virtual int SetOpacity(int opacity);
    // Window classes load the text and show it; the base only stores the id.
    virtual int SetTextID(int id);
    virtual void SetRegion(GUIRegion region);
    virtual int GetLayoutMode() const;
    // replace: r becomes the stored rectangle; otherwise only its width and height are taken.
    virtual void StoreRect(const GUIRect& r, bool replace);

    // The live window; the properties own its adapter.
    void AttachWindow(std::unique_ptr<CGUIWindow> window);
    void DetachWindow();
    CGUIWindow* GetWindow() const { return window_.get(); }

    GUIColour GetBackColor() const { return backColour_; }
    GUIColour GetShadeColor() const { return shadeColour_; }
    GUIColour GetTextColor() const { return textColour_; }
    GUIColour GetTextShadeColor() const { return textShadeColour_; }
    int GetTextID() const { return textId_; }
    const GUIRegion& GetRegion() const { return region_; }
    const GUIRect& GetStoredRect() const { return stored_; }
    const GUIMargins& GetMargins() const { return margins_; }
    int GetRefCtrlID() const { return refId_; }
    uint32_t GetLayoutFlags() const { return flags_; }
    int GetTransparent() const { return transparent_; }
    int GetOpacity() const { return opacity_; }

protected:
    int LayoutAbsolute();
    int LayoutAnchoredToParent();
    int LayoutBesideReference();
    void Place(const GUIRect& r);

    std::unique_ptr<CGUIWindow> window_;
    GUIColour backColour_;
    GUIColour shadeColour_;
    GUIColour textColour_;
    GUIColour textShadeColour_;
    int textId_ = 0;
    GUIRegion region_;
    GUIRect stored_;
    GUIMargins margins_;
    int refId_ = 0;
    int layoutMode_ = 1;
    uint32_t flags_ = 0;
    int transparent_ = 0;
    int opacity_ = 255;
};

}  // namespace skinlib
