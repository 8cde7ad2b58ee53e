#pragma once
// The live window that a CGUIProperties object places and shows: the few window operations the
// skin needs, in the parent's client coordinates. The Qt widgets implement it (GUIQtWindow.h);
// tests put windows of their own behind it.
#include <optional>

#include "skinlib/GUIRect.h"

namespace skinlib {

class CGUIWindow {
public:
    virtual ~CGUIWindow() = default;

    // A child control's parent, or a top-level window's owner.
    virtual bool HasParent() const = 0;
    // The window's rectangle in its parent's client coordinates (screen coordinates without one).
    virtual GUIRect GetRect() const = 0;
    // The parent's client rectangle (left and top 0).
    virtual GUIRect GetParentClientRect() const = 0;
    // The parent's child with that dialog-item id: its client rectangle (left and top 0), or its
    // window rectangle in the parent's client coordinates.
    virtual std::optional<GUIRect> GetSiblingClientRect(int id) const = 0;
    virtual std::optional<GUIRect> GetSiblingRect(int id) const = 0;

    // Moves and sizes the window to r (parent's client coordinates) and repaints it.
    virtual void Move(const GUIRect& r) = 0;
    // Sizes the window, keeping its position.
    virtual void Resize(int width, int height) = 0;
    // Repaints the window with its background.
    virtual void Invalidate() = 0;
    virtual void Hide() = 0;
    // Only layered windows take an opacity.
    virtual bool IsLayered() const = 0;
};

}  // namespace skinlib
