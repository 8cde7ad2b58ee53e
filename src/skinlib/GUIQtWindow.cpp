/*
 * Implements the CGUIWindow adapter over a QWidget, translating between skin coordinates and Qt
 * geometry. Skin data lives in dynamic properties on the widgets: an item id for finding siblings,
 * a client-top band height on a parent, and a layered flag. Skin rectangles are measured below the
 * parent's band. For top-level windows they include the frame, less the window's own band, so
 * RectOf and Move convert in opposite directions.
 */
#include "skinlib/GUIQtWindow.h"

#include <QRegion>

#include <algorithm>
#include <cstdint>

namespace skinlib {
namespace {

constexpr const char* kItemIdProperty = "guiItemId";
constexpr const char* kClientTopProperty = "guiClientTop";
constexpr const char* kLayeredProperty = "guiLayered";

// Qt's own geometry arithmetic is plain int: keep coordinates well inside what it can add up.
constexpr int kLimit = QWIDGETSIZE_MAX / 2;

int bounded(int64_t v) {
    return int(std::clamp<int64_t>(v, -kLimit, kLimit));
}

// What a top-level window's outer size has beyond its widget size: its frame, less a menu band,
// which the skin does not count in the window's size (so that laying out again keeps it).
QSize frameExtra(const QWidget* w) {
    const int band = w->property(kClientTopProperty).toInt();
    // Example: frame 820x640, widget 800x600 and band 20 give an extra of 20x20.
    return w->frameGeometry().size() - w->size() - QSize(0, band);
}

}  // namespace

CGUIQtWindow::CGUIQtWindow(QWidget* widget) : widget_(widget) {}

void CGUIQtWindow::SetItemID(QWidget* widget, int id) {
    widget->setProperty(kItemIdProperty, id);
}

std::optional<int> CGUIQtWindow::GetItemID(const QWidget* widget) {
    const QVariant v = widget->property(kItemIdProperty);
    // A widget without an id gives nullopt, which never compares equal to an id in FindItem.
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

QWidget* CGUIQtWindow::FindItem(const QWidget* parent, int id) {
    if (!parent) return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children that are not windows count as siblings; the first match is
        // returned.
        if (!child->isWindow() && GetItemID(child) == id) return child;
    }
    return nullptr;
}

void CGUIQtWindow::SetClientTop(QWidget* parent, int top) {
    parent->setProperty(kClientTopProperty, top);
}

int CGUIQtWindow::ClientTop(const QWidget* parent) {
    return parent ? parent->property(kClientTopProperty).toInt() : 0;
}

void CGUIQtWindow::SetLayered(QWidget* window, bool layered) {
    window->setProperty(kLayeredProperty, layered);
}

GUIRect CGUIQtWindow::RectOf(const QWidget* w) {
    if (w->isWindow()) {
        const QRect frame = w->frameGeometry();
        QPoint at = frame.topLeft();
        if (const QWidget* owner = w->parentWidget()) {
            // The frame corner is mapped into the owner's coordinates and moved up by the owner's
            // band.
            at = owner->mapFromGlobal(at) - QPoint(0, ClientTop(owner));
        }
        // A menu band at the top counts as frame, as a menu bar does on other platforms.
        const int height = frame.height() - ClientTop(w);
        return {at.x(), at.y(), at.x() + frame.width(), at.y() + height};
    }
    const QRect g = w->geometry();
    const int top = ClientTop(w->parentWidget());
    // A child's top is lifted by its parent's band: band 24 and geometry top 30 give skin top 6.
    return {g.left(), g.top() - top, g.left() + g.width(), g.top() - top + g.height()};
}

bool CGUIQtWindow::HasParent() const {
    return widget_ && widget_->parentWidget();
}

GUIRect CGUIQtWindow::GetRect() const {
    return widget_ ? RectOf(widget_) : GUIRect{};
}

GUIRect CGUIQtWindow::GetParentClientRect() const {
    const QWidget* p = widget_ ? widget_->parentWidget() : nullptr;
    if (!p) return {};
    // The height leaves out the parent's band and is never below 0.
    return {0, 0, p->width(), std::max(0, p->height() - ClientTop(p))};
}

std::optional<GUIRect> CGUIQtWindow::GetSiblingClientRect(int id) const {
    const QWidget* s = widget_ ? FindItem(widget_->parentWidget(), id) : nullptr;
    if (!s) return std::nullopt;
    // Only the sibling's size is given; its position is dropped.
    return GUIRect{0, 0, s->width(), s->height()};
}

std::optional<GUIRect> CGUIQtWindow::GetSiblingRect(int id) const {
    const QWidget* s = widget_ ? FindItem(widget_->parentWidget(), id) : nullptr;
    if (!s) return std::nullopt;
    return RectOf(s);
}

void CGUIQtWindow::Move(const GUIRect& r) {
    if (!widget_) return;
    const int w = bounded(std::max(0, r.Width()));
    const int h = bounded(std::max(0, r.Height()));
    QPoint at(bounded(r.left), bounded(r.top));
    QWidget* p = widget_->parentWidget();
    if (widget_->isWindow()) {
        // This reverses RectOf: the band is added back before mapping to global, and the frame
        // extra is taken off the size, so RectOf afterwards returns the requested size while the
        // frame margins stay the same.
        if (p) at = p->mapToGlobal(at + QPoint(0, ClientTop(p)));
        const QSize extra = frameExtra(widget_);
        widget_->move(at);
        widget_->resize(std::max(0, w - extra.width()), std::max(0, h - extra.height()));
    } else {
        // A child is placed below its parent's band.
        widget_->setGeometry(at.x(), at.y() + ClientTop(p), w, h);
    }
    widget_->update();
}

void CGUIQtWindow::Resize(int width, int height) {
    if (!widget_) return;
    // The subtraction is done in 64-bit and clamped, and the resulting size is never negative.
    const QSize extra = widget_->isWindow() ? frameExtra(widget_) : QSize(0, 0);
    widget_->resize(bounded(std::max<int64_t>(0, int64_t(width) - extra.width())),
                    bounded(std::max<int64_t>(0, int64_t(height) - extra.height())));
}

void CGUIQtWindow::Invalidate() {
    if (widget_) widget_->update();
}

void CGUIQtWindow::Hide() {
    if (widget_) widget_->hide();
}

bool CGUIQtWindow::IsLayered() const {
    // Only a top-level window marked through SetLayered counts as layered.
    return widget_ && widget_->isWindow() && widget_->property(kLayeredProperty).toBool();
}

void CGUIQtWindow::ApplyRegion(QWidget* widget, const GUIRegion& region) {
    // An empty region removes any mask, so the window goes back to its full rectangle.
    if (region.empty()) {
        widget->clearMask();
        return;
    }
    QRegion shape;
    for (const GUIRect& r : region) shape += QRect(r.left, r.top, r.Width(), r.Height());
    widget->setMask(shape);
}

}  // namespace skinlib
