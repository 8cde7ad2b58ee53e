#pragma once
// CGUIWindow over a Qt widget. Controls are found by their dialog-item id, kept as a property of
// the widget; a parent may reserve a band at its top (a menu bar), which its client area then
// starts below.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "skinlib/GUIRect.h"
#include "skinlib/GUIWindow.h"

namespace skinlib {

class CGUIQtWindow : public CGUIWindow {
public:
    explicit CGUIQtWindow(QWidget* widget);

    bool HasParent() const override;
    GUIRect GetRect() const override;
    GUIRect GetParentClientRect() const override;
    std::optional<GUIRect> GetSiblingClientRect(int id) const override;
    std::optional<GUIRect> GetSiblingRect(int id) const override;
    void Move(const GUIRect& r) override;
    void Resize(int width, int height) override;
    void Invalidate() override;
    void Hide() override;
    bool IsLayered() const override;

    QWidget* Widget() const { return widget_; }

    static void SetItemID(QWidget* widget, int id);
    static std::optional<int> GetItemID(const QWidget* widget);
    // The direct child control (not a window of its own) with that id.
    static QWidget* FindItem(const QWidget* parent, int id);
    // Height of the band at the top of parent that is not client area.
    static void SetClientTop(QWidget* parent, int top);
    static int ClientTop(const QWidget* parent);
    // Marks a top-level window as one that takes an opacity.
    static void SetLayered(QWidget* window, bool layered);
    // Shapes the widget to the region; an empty region gives it back its whole rectangle.
    static void ApplyRegion(QWidget* widget, const GUIRegion& region);

private:
    static GUIRect RectOf(const QWidget* w);

    QPointer<QWidget> widget_;
};

}  // namespace skinlib
