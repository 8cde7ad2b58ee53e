#pragma once
// A skinned static text: colours, a horizontal gradient background, a font from the UI
// description and three text styles (plain, shadowed, engraved). Painted off screen first when
// it draws its own background; a transparent label draws only its text.
#include <QLabel>
#include <string>

#include "skinlib/GUIProperties.h"
#include "toollib/UTFontDescription.h"

namespace skinlib {

class CGUILabel : public QLabel, public CGUIProperties {
public:
    // The alignment part of the static's window style.
    enum class Style {
        Left,         // left, word wrap
        Centre,       // centred, word wrap
        Right,        // right, word wrap
        LeftNoWrap,   // left, no wrap
        CentreImage,  // centred both ways on one line (centred only when the text has "\r\n")
    };
    static constexpr int kFTypePlain = 0;
    static constexpr int kFTypeShadow = 1;
    static constexpr int kFTypeEngraved = 2;  // 3 draws the same

    explicit CGUILabel(QWidget* parent = nullptr);

    int LoadProperties(const toollib::CUTXMLPropertiesReader& reader) override;
    int SetTextID(int id) override;
    GUIColour SetBackColor(GUIColour colour) override;
    GUIColour SetTextColor(GUIColour colour) override;
    GUIColour SetTextShadeColor(GUIColour colour) override;
    int SetTransparent(int transparent) override;

    // Shows text (UTF-8) and clears what the old text left on the parent.
    void SetText(const std::string& text);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);
    void SetPointSize(int points);
    void SetFaceName(const std::string& face, uint8_t charSet);
    void SetFontDescription(const toollib::UTLogFont& font);
    const toollib::UTLogFont& GetFontDescription() const { return logFont_; }
    // 0-3 only: 1 and the style set, else 0 and unchanged.
    int SetFType(int type);
    int GetFType() const { return fType_; }
    // Turning the gradient on also turns transparency off.
    void SetGradient(bool on);
    bool GetGradient() const { return gradient_; }
    void SetGradientColours(GUIColour left, GUIColour right);
    GUIColour GetGradientLeft() const { return gradientLeft_; }
    GUIColour GetGradientRight() const { return gradientRight_; }
    void SetStaticEdge(bool on);
    void SetBorder(bool on);
    // Text turned by tenths of a degree, counter-clockwise; 0 turns it off.
    void SetAngle(int tenths);
    void SetStyle(Style style);
    Style GetStyle() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyFont();
    void Redraw();
    void PaintBackground(QPainter& p, const QRect& k) const;
    void PaintText(QPainter& p, const QRect& k) const;
    int TextFlags() const;

    toollib::UTLogFont logFont_;
    GUIColour gradientLeft_ = kSysActiveCaption;
    GUIColour gradientRight_ = kSysGradientActiveCaption;
    bool gradient_ = false;
    int fType_ = kFTypePlain;
    bool rotated_ = false;
    int angle_ = 0;
    Style style_ = Style::Left;
};

}  // namespace skinlib
