/*
 * Shows a skinned text as a QLabel that also carries the shared skin properties. Most setters
 * store a value in the label or in its CGUIProperties base, then call Redraw, which repaints the
 * label and the part of the parent under it. paintEvent either draws only the text over the parent
 * (transparent) or paints the background and text into an off-screen pixmap first, then adds the
 * frame. The font is kept as a UTLogFont in logFont_; each font setter edits it and ApplyFont
 * turns it into a QFont through fontOf.
 */
#include "skinlib/GUILabel.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "skinlib/GUIDrawing.h"
#include "skinlib/GUIGradient.h"
#include "toollib/LangString.h"

namespace skinlib {
namespace {

// The screen the font heights are measured for.
constexpr int kDotsPerInch = 96;

// The face name is read only up to its first zero byte or the end of the array, so a name without
// a terminator stays in bounds. Example: a height of -16 or 16 gives pixel size 16.
QFont fontOf(const toollib::UTLogFont& f) {
    QFont font(QString::fromLatin1(f.faceName, int(strnlen(f.faceName, sizeof f.faceName))));
    // A negative height is the character height, a positive one the cell height: both are
    // taken as the pixel size; 0 is the default size.
    font.setPixelSize(f.height == 0 ? 11 : std::max(1, std::abs(f.height)));
    // A weight of 0 means normal (400); any other weight is clamped to 100..900, so 1000 becomes
    // 900.
    font.setWeight(QFont::Weight(std::clamp<int>(f.weight == 0 ? 400 : f.weight, 100, 900)));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}

}  // namespace

CGUILabel::CGUILabel(QWidget* parent)
    : QLabel(parent), CGUIProperties(kLabelColours), logFont_(toollib::CUTFontDescription::DefaultFont()) {
    transparent_ = 1;  // the label's own default
    ApplyFont();
}

// The base reads the common keys first and returns 0 for an invalid reader. The keys below then go
// through the label's own setters, so each change is redrawn. Trnsprnt is read after Grdient, so
// an explicit Trnsprnt overrides the transparency that turning the gradient on cleared. RGBBack
// becomes a gradient colour only when RGBBackRight is also present.
int CGUILabel::LoadProperties(const toollib::CUTXMLPropertiesReader& reader) {
    if (!CGUIProperties::LoadProperties(reader)) return 0;
    int value = 0;
    if (reader.GetBool("Grdient", value)) SetGradient(value != 0);
    uint32_t left = 0, right = 0;
    if (reader.GetRGB("RGBBack", left) && reader.GetRGB("RGBBackRight", right)) {
        SetGradientColours(left, right);
    }
    std::string text;
    if (reader.GetString("Font", text)) {
        toollib::CUTFontDescription font;
        font.Parse(text);
        SetFontDescription(font.Get());
    }
    if (reader.GetInt("TxtID", value)) SetTextID(value);
    if (reader.GetBool("Trnsprnt", value)) SetTransparent(value);
    if (reader.GetInt("FType", value)) SetFType(value);
    return 1;
}

// When no language string exists for the id, the id is still stored and the shown text stays as it
// was; the result is 1 either way.
int CGUILabel::SetTextID(int id) {
    CGUIProperties::SetTextID(id);
    std::string text;
    if (toollib::LoadLangString(text, id)) SetText(text);
    return 1;
}

void CGUILabel::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
    Redraw();
}

void CGUILabel::Redraw() {
    update();
    // A transparent label's old text is part of its parent's picture.
    if (QWidget* parent = parentWidget()) parent->update(geometry());
}

// Each colour setter lets the base store the colour and return the old one, then repaints so the
// change shows.
GUIColour CGUILabel::SetBackColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetBackColor(colour);
    Redraw();
    return previous;
}

GUIColour CGUILabel::SetTextColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetTextColor(colour);
    Redraw();
    return previous;
}

GUIColour CGUILabel::SetTextShadeColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetTextShadeColor(colour);
    Redraw();
    return previous;
}

int CGUILabel::SetTransparent(int transparent) {
    CGUIProperties::SetTransparent(transparent);
    Redraw();
    return 1;
}

void CGUILabel::ApplyFont() {
    setFont(fontOf(logFont_));
    Redraw();
}

void CGUILabel::SetBold(bool bold) {
    logFont_.weight = bold ? 700 : 400;
    ApplyFont();
}

void CGUILabel::SetItalic(bool italic) {
    logFont_.italic = italic ? 1 : 0;
    ApplyFont();
}

void CGUILabel::SetUnderline(bool underline) {
    logFont_.underline = underline ? 1 : 0;
    ApplyFont();
}

void CGUILabel::SetPointSize(int points) {
    // Points become a negative (character) height at 96 dots per inch: 9 points gives -(9*96/72) =
    // -12, which is pixel size 12. The clamp and the 64-bit product keep the result in range; 0
    // points gives height 0, which fontOf turns into the default size 11.
    logFont_.height = -int(int64_t(std::clamp(points, 0, 4096)) * kDotsPerInch / 72);
    ApplyFont();
}

void CGUILabel::SetFaceName(const std::string& face, uint8_t charSet) {
    std::memset(logFont_.faceName, 0, sizeof logFont_.faceName);
    // The array is zeroed and at most one byte less than its size is copied, so the name keeps a
    // terminator and a longer name is cut.
    std::memcpy(logFont_.faceName, face.data(), std::min(face.size(), sizeof logFont_.faceName - 1));
    logFont_.charSet = charSet;
    ApplyFont();
}

void CGUILabel::SetFontDescription(const toollib::UTLogFont& font) {
    logFont_ = font;
    logFont_.faceName[sizeof logFont_.faceName - 1] = 0;
    ApplyFont();
}

int CGUILabel::SetFType(int type) {
    if (type < 0 || type > 3) return 0;
    fType_ = type;
    Redraw();
    return 1;
}

void CGUILabel::SetGradient(bool on) {
    gradient_ = on;
    // Only the opaque path of paintEvent paints a background, so turning the gradient on clears
    // transparency; turning it off leaves transparency as it is.
    if (on) transparent_ = 0;
    Redraw();
}

void CGUILabel::SetGradientColours(GUIColour left, GUIColour right) {
    gradientLeft_ = left;
    gradientRight_ = right;
    Redraw();
}

void CGUILabel::SetStaticEdge(bool on) {
    setFrameStyle(on ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    Redraw();
}

void CGUILabel::SetBorder(bool on) {
    setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    Redraw();
}

void CGUILabel::SetAngle(int tenths) {
    angle_ = tenths;
    rotated_ = tenths != 0;
    Redraw();
}

void CGUILabel::SetStyle(Style style) {
    style_ = style;
    Redraw();
}

void CGUILabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
}

int CGUILabel::TextFlags() const {
    switch (style_) {
        case Style::CentreImage:
            // A line break in the text turns off vertical centring and single-line mode, so the
            // lines stack from the top, centred horizontally.
            if (text().contains("\r\n")) return Qt::AlignHCenter | Qt::AlignTop;
            return Qt::AlignCenter | Qt::TextSingleLine;
        case Style::Centre: return Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        case Style::Right: return Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
        case Style::LeftNoWrap: return Qt::AlignLeft | Qt::AlignTop;
        case Style::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

void CGUILabel::PaintBackground(QPainter& p, const QRect& k) const {
    if (!gradient_) {
        p.fillRect(k, ToQColor(backColour_));
        return;
    }
    // The bands can leave a column or two at the left edge: it takes the left colour.
    p.fillRect(k, ToQColor(gradientLeft_));
    for (const GUIGradientBand& band : HorizontalGradientBands(k.width(), gradientLeft_, gradientRight_)) {
        p.fillRect(QRect(k.left() + band.from, k.top(), band.size, k.height()), ToQColor(band.colour));
    }
}

void CGUILabel::PaintText(QPainter& p, const QRect& k) const {
    p.setFont(font());
    const int flags = TextFlags();
    QString shown = text();
    shown.replace("\r\n", "\n");
    if (rotated_) {
        // The rotation is about the centre of the contents rectangle; the negated angle turns the
        // text counter-clockwise on screen, so 900 tenths turns it by 90 degrees.
        p.translate(k.center());
        p.rotate(-angle_ / 10.0);
        p.translate(-k.center());
    }
    const QColor text = ToQColor(textColour_, kSysWindowText);
    const QColor shade = ToQColor(textShadeColour_, kSysHighlightText);
    // Shadow draws the shade one pixel down and right, with the text on top. Engraved (2 and 3)
    // swaps the colours: the text colour goes below and the shade on top.
    const QRect moved = k.translated(1, 1);
    if (fType_ == kFTypeShadow) {
        DrawText(p, moved, flags, shown, shade);
        DrawText(p, k, flags, shown, text);
    } else if (fType_ >= kFTypeEngraved) {
        DrawText(p, moved, flags, shown, text);
        DrawText(p, k, flags, shown, shade);
    } else {
        DrawText(p, k, flags, shown, text);
    }
}

void CGUILabel::paintEvent(QPaintEvent*) {
    // The text goes in the contents rectangle, inside any frame, while the background covers the
    // whole widget.
    const QRect k = contentsRect();
    if (transparent_) {
        QPainter p(this);
        PaintText(p, k);
    } else {
        // Off screen first, so that the label never shows half painted.
        QPixmap buffer(size() * devicePixelRatioF());
        // The pixmap is sized in device pixels and tagged with the ratio, so on a high-density
        // screen it is drawn at widget size without scaling.
        buffer.setDevicePixelRatio(devicePixelRatioF());
        buffer.fill(Qt::transparent);
        {
            QPainter b(&buffer);
            PaintBackground(b, rect());
            PaintText(b, k);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, buffer);
    }
    if (frameStyle() != QFrame::NoFrame) {
        QPainter p(this);
        drawFrame(&p);
    }
}

}  // namespace skinlib
