/*
 * Implements CGUIWindow over plain data: the window's own rectangle, plus an optional FakeParent
 * whose client rectangle and id-keyed child rectangles answer the parent and sibling queries.
 * Move, Resize, Invalidate and Hide only change fields and bump counters that tests read
 * afterwards; layered is a flag the test sets.
 */
#pragma once
// A window without a window system: a rectangle in a parent with numbered siblings, recording
// what the skin does to it.
#include <map>
#include <optional>

#include "skinlib/GUIWindow.h"

struct FakeParent {
    skinlib::GUIRect client{0, 0, 264, 373};
    std::map<int, skinlib::GUIRect> children;  // dialog-item id -> rectangle in the client area
};

class FakeWindow : public skinlib::CGUIWindow {
public:
    FakeWindow(FakeParent* parent, skinlib::GUIRect rect) : parent_(parent), rect(rect) {}

    bool HasParent() const override { return parent_ != nullptr; }
    skinlib::GUIRect GetRect() const override { return rect; }
    skinlib::GUIRect GetParentClientRect() const override {
        return parent_ ? parent_->client : skinlib::GUIRect{};
    }
    // Gives the sibling's size at the origin, so a sibling 100 wide and 50 high yields a 100 by 50
    // rectangle starting at 0,0.
    std::optional<skinlib::GUIRect> GetSiblingClientRect(int id) const override {
        const auto r = GetSiblingRect(id);
        if (!r) return std::nullopt;
        return skinlib::GUIRect{0, 0, r->Width(), r->Height()};
    }
    std::optional<skinlib::GUIRect> GetSiblingRect(int id) const override {
        // With no parent or an unknown id, the result is nullopt.
        if (!parent_ || parent_->children.count(id) == 0) return std::nullopt;
        return parent_->children.at(id);
    }
    void Move(const skinlib::GUIRect& r) override {
        rect = r;
        ++moves;
    }
    // Keeps the top-left corner and moves the right and bottom edges.
    void Resize(int width, int height) override {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        ++resizes;
    }
    void Invalidate() override { ++invalidations; }
    void Hide() override { hidden = true; }
    bool IsLayered() const override { return layered; }

    FakeParent* parent_;
    skinlib::GUIRect rect;
    bool hidden = false;
    bool layered = false;
    int moves = 0;
    int resizes = 0;
    int invalidations = 0;
};
