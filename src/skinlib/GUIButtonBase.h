#pragma once
// The skinned push button: drawn by the skin from up to five state bitmaps (through a mask when
// it has one) or, without them, as a classic button face in the skin's colours. Keeps its own
// state (up, default, down, over) from the mouse, the space key and the focus.
#include <QImage>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "skinlib/GUIProperties.h"

namespace skinlib {

// The type part (low four bits) and the flat bit of a button's window style.
constexpr uint32_t kButtonPush = 0x0;
constexpr uint32_t kButtonDefPush = 0x1;
constexpr uint32_t kButtonCheckBox = 0x2;
constexpr uint32_t kButtonAutoCheckBox = 0x3;
constexpr uint32_t kButtonRadio = 0x4;
constexpr uint32_t kButtonGroupBox = 0x7;
constexpr uint32_t kButtonAutoRadio = 0x9;
constexpr uint32_t kButtonTypeMask = 0xF;
constexpr uint32_t kButtonFlat = 0x8000;

class CGUIButtonBase : public QPushButton, public CGUIProperties {
public:
    // State indexes, which also index the state bitmaps.
    static constexpr int kStateUp = 0;
    static constexpr int kStateDefault = 1;
    static constexpr int kStateDisabled = 2;
    static constexpr int kStateDown = 3;
    static constexpr int kStateOver = 4;

    explicit CGUIButtonBase(QWidget* parent = nullptr, uint32_t style = kButtonPush);

    int LoadProperties(const toollib::CUTXMLPropertiesReader& reader) override;
    int SetTextID(int id) override;
    void SetRegion(GUIRegion region) override;

    // Bitmap resource ids of the five states; 0 means none. 1 when taken.
    virtual int SetBitmaps(int up, int down, int over, int def, int disabled);
    virtual int SetMaskBitmap(int id);
    virtual void SetText(const std::string& text);
    // The push button's default-button style (Enter presses it).
    void SetDefaultButton(bool isDefault);
    bool IsDefaultButton() const { return default_; }
    bool IsPushButton() const { return push_; }
    uint32_t GetButtonType() const { return type_; }
    bool IsFlat() const { return (style_ & kButtonFlat) != 0; }

    int GetState() const { return state_; }
    bool IsPressed() const { return pressed_; }
    bool IsTracking() const { return tracking_; }
    int GetBitmapID(int state) const { return ids_.at(size_t(state)); }
    bool HasBitmap(int state) const { return bitmaps_.at(size_t(state)).has_value(); }
    bool DrawsText() const { return drawText_; }
    bool DrawsFocus() const { return drawFocus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void SetState(int state);
    const QImage* Bitmap(int index) const;
    const QImage* Mask() const { return mask_ ? &*mask_ : nullptr; }
    // Text in r: shadowed or plain when enabled, embossed grey when disabled; offset by one
    // pixel when down and pressedOffset.
    void DrawButtonText(QPainter& p, const QRect& r, bool pressedOffset) const;
    void PointerMoved();

    std::array<std::optional<QImage>, 5> bitmaps_;
    std::array<int, 5> ids_{};
    std::optional<QImage> mask_;
    int maskId_ = 0;
    int state_ = kStateUp;
    bool pressed_ = false;
    bool tracking_ = false;
    bool drawFocus_ = true;
    bool shadowText_ = true;
    bool drawText_ = true;
    int textFlags_;

private:
    uint32_t style_;
    uint32_t type_;
    bool push_ = false;
    bool default_ = false;
};

}  // namespace skinlib
