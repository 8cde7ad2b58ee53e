/*
 * Implements the skinned button's states and painting. Mouse, space-key and focus events call
 * SetState, which stores the state and schedules a repaint. paintEvent then picks the state's
 * bitmap (the disabled one when disabled) and draws it through the mask, or falls back to a drawn
 * face in the skin's colours. LoadProperties reads resource ids and calls the virtual setters, so
 * a derived button's overrides decide how they are loaded.
 */
#include "skinlib/GUIButtonBase.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "skinlib/GUIBitmap.h"
#include "skinlib/GUIQtWindow.h"
#include "skinlib/GUIDrawing.h"
#include "toollib/LangString.h"
#include "toollib/UTDebug.h"

namespace skinlib {
namespace {

constexpr const char* kSource = "src/skinlib/GUIButtonBase.cpp";

// Whether the pointer was last inside a skinned button: crossing a button's boundary repaints it.
bool pointerInside = false;

}  // namespace

CGUIButtonBase::CGUIButtonBase(QWidget* parent, uint32_t style)
    : QPushButton(parent),
      CGUIProperties(kButtonColours),
      textFlags_(Qt::AlignCenter | Qt::TextSingleLine),
      style_(style),
      type_(style & kButtonTypeMask) {
    // Push and default-push set the Qt default flags, and check box and radio types are accepted
    // without them. Any other type, such as group box 0x7, is reported as an error.
    switch (type_) {
        case kButtonPush: push_ = true; break;
        case kButtonDefPush: push_ = default_ = true; break;
        case kButtonCheckBox:
        case kButtonAutoCheckBox:
        case kButtonRadio:
        case kButtonAutoRadio: break;
        default:
            toollib::UTDebugError(kSource, __LINE__, "CGUIButtonBase::PreSubclassWindow - unknown type");
    }
    // Mouse tracking delivers mouseMoveEvent without a button held, which is what drives the over
    // state.
    setMouseTracking(true);
    setAutoDefault(push_);
    setDefault(default_);
}

int CGUIButtonBase::LoadProperties(const toollib::CUTXMLPropertiesReader& reader) {
    if (!CGUIProperties::LoadProperties(reader)) return 0;
    int up = 0, down = 0, over = 0, def = 0, disabled = 0, value = 0;
    reader.GetInt("ImgUpID", up);
    reader.GetInt("ImgDnID", down);
    reader.GetInt("ImgOvID", over);
    reader.GetInt("ImgDfID", def);
    reader.GetInt("ImgDsID", disabled);
    SetBitmaps(up, down, over, def, disabled);
    // MaskID and TxtID are applied only when present, unlike the image ids, which are always
    // passed on with 0 for missing ones.
    if (reader.GetInt("MaskID", value)) SetMaskBitmap(value);
    if (reader.GetInt("TxtID", value)) SetTextID(value);
    // A button with no stored size gets 75 by 24.
    if (stored_.Width() == 0 && stored_.Height() == 0) stored_ = {0, 0, 75, 24};
    return 1;
}

int CGUIButtonBase::SetTextID(int id) {
    CGUIProperties::SetTextID(id);
    std::string text;
    // The text changes only when the string loads, but the id is recorded either way.
    if (toollib::LoadLangString(text, id)) SetText(text);
    return 1;
}

void CGUIButtonBase::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
    update();
}

int CGUIButtonBase::SetBitmaps(int up, int down, int over, int def, int disabled) {
    const int ids[5] = {up, def, disabled, down, over};  // in state order
    for (size_t i = 0; i < 5; ++i) {
        ids_[i] = ids[i];
        // An id of 0, or one with no bitmap, leaves that state empty, so paintEvent draws the
        // plain face for it.
        bitmaps_[i] = LoadBitmapResource(ids[i]);
    }
    update();
    return 1;
}

int CGUIButtonBase::SetMaskBitmap(int id) {
    maskId_ = id;
    mask_ = LoadBitmapResource(id);
    update();
    return 1;
}

void CGUIButtonBase::SetRegion(GUIRegion region) {
    CGUIProperties::SetRegion(std::move(region));
    // Applies the stored region_ rather than the parameter, which has already been handed to the
    // base class.
    CGUIQtWindow::ApplyRegion(this, region_);
}

void CGUIButtonBase::SetDefaultButton(bool isDefault) {
    // Only push buttons can be default; a check box given true stays non-default.
    default_ = isDefault && push_;
    setDefault(default_);
    update();
}

void CGUIButtonBase::SetState(int state) {
    state_ = state;
    update();
}

const QImage* CGUIButtonBase::Bitmap(int index) const {
    // at() throws for an index outside 0..4.
    const auto& b = bitmaps_.at(size_t(index));
    return b ? &*b : nullptr;
}

void CGUIButtonBase::PointerMoved() {
    if (!tracking_) tracking_ = true;
    if (!pointerInside) {
        pointerInside = true;
        update();
    }
    // While the left button is held the state stays down even as the pointer moves.
    SetState(pressed_ ? kStateDown : kStateOver);
}

void CGUIButtonBase::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    PointerMoved();
}

void CGUIButtonBase::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    PointerMoved();
}

void CGUIButtonBase::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    pointerInside = false;
    tracking_ = false;
    SetState(kStateUp);
}

void CGUIButtonBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        SetState(kStateDown);
    }
    QPushButton::mousePressEvent(event);
}

void CGUIButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        tracking_ = false;
        SetState(kStateUp);
    }
    QPushButton::mouseReleaseEvent(event);
}

void CGUIButtonBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pressed_ = true;
        SetState(kStateDown);
    }
    QPushButton::keyPressEvent(event);
}

void CGUIButtonBase::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pressed_ = false;
        SetState(kStateUp);
    }
    QPushButton::keyReleaseEvent(event);
}

void CGUIButtonBase::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    // Focus shows the default state's bitmap, and losing focus returns to up.
    SetState(kStateDefault);
}

void CGUIButtonBase::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    SetState(kStateUp);
}

void CGUIButtonBase::DrawButtonText(QPainter& p, const QRect& r, bool pressedOffset) const {
    // Example: in the down state with pressedOffset, text for (0,0,75,24) is drawn at (1,1). The
    // raised copy sits one pixel up and left of that, so the shadow shows below and to the right.
    const QRect at = pressedOffset && state_ == kStateDown ? r.translated(1, 1) : r;
    const QRect raised = at.translated(-1, -1);
    p.setFont(font());
    if (isEnabled()) {
        if (shadowText_) DrawText(p, at, textFlags_, text(), ToQColor(textShadeColour_));
        DrawText(p, raised, textFlags_, text(), ToQColor(textColour_, kSysButtonText));
    } else {
        // Disabled text is white at the base position and grey one pixel up and left, giving an
        // embossed look.
        DrawText(p, at, textFlags_, text(), Qt::white);
        DrawText(p, raised, textFlags_, text(), ToQColor(kSysGrayText));
    }
}

void CGUIButtonBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect d = rect();
    // A disabled button always shows the disabled bitmap, whatever state_ holds.
    const QImage* bitmap = Bitmap(isEnabled() ? state_ : kStateDisabled);
    if (bitmap) {
        DrawMasked(p, d.topLeft(), *bitmap, Mask());
        if (hasFocus() && drawFocus_) DrawFocusRect(p, d.adjusted(3, 3, -3, -3));
        // On a bitmap face the text is inset 3 pixels on each side; the drawn face below widens it
        // by 8 instead.
        if (drawText_) DrawButtonText(p, d.adjusted(3, 0, -3, 0), true);
        return;
    }
    p.fillRect(d, ToQColor(backColour_));
    // Pressed is sunken, or etched when flat; a flat button that is not pressed gets a single
    // frame in the shadow colour.
    if (pressed_) {
        DrawEdge(p, d, IsFlat() ? GUIEdge::Etched : GUIEdge::Sunken);
    } else if (IsFlat()) {
        DrawFrame(p, d, ToQColor(shadeColour_, kSysButtonShadow));
    } else {
        DrawEdge(p, d, GUIEdge::Raised);
    }
    if (hasFocus() && drawFocus_) DrawFocusRect(p, d.adjusted(3, 3, -3, -3));
    if (drawText_) DrawButtonText(p, d.adjusted(-8, 0, 8, 0), true);
}

}  // namespace skinlib
