/*
 * A dialog driven by a UI description element chosen by template id. OnInitDialog finds that
 * element, attaches the Qt window and loads the dialog's keys, including a background image (which
 * resizes and centres the dialog) and a mask (which sets the window region). Registered controls
 * read their child elements from the same reader, so registration must follow OnInitDialog.
 * Layout, re-texting and colouring walk both registries and skip destroyed widgets. An
 * application-wide event filter, together with closeEvent, swallows the close keys, and a menu bar
 * moves the client area down through ClientTop.
 */
#include "skinlib/GUIDialog.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "skinlib/GUIBitmap.h"
#include "skinlib/GUILayoutFlags.h"
#include "skinlib/GUIMaskRegion.h"
#include "skinlib/GUIQtWindow.h"
#include "toollib/LangString.h"
#include "toollib/UIDocument.h"

namespace skinlib {
namespace {

// No fallback here: callers skip kNoColour before converting.
QColor toQColor(GUIColour c) {
    return QColor(GUIRed(c), GUIGreen(c), GUIBlue(c));
}

// A colour the description could not give (kNoColour) leaves the platform's.
void setColours(QWidget* w, GUIColour text, GUIColour back) {
    QPalette palette = w->palette();
    if (text != kNoColour) {
        // Three text roles, so that labels, edit fields and buttons all take the colour.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(role, toQColor(text));
        }
    }
    if (back != kNoColour) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            palette.setColor(role, toQColor(back));
        }
    }
    w->setPalette(palette);
}

bool isCloseKey(int key) {
    // Key_Enter is the keypad key and Key_Return the main one; both are caught.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

CGUIDialog::CGUIDialog(int templateId, QWidget* parent)
    : QDialog(parent), CGUIProperties(kDialogColours), templateId_(templateId) {
    setAutoFillBackground(true);
    // Puts the class default background into the Window palette. Auto-fill makes that colour paint
    // the client area, and ApplyControlColours runs once at construction.
    SetBackColor(backColour_);
}

CGUIDialog::~CGUIDialog() {
    // Releases the CGUIQtWindow that OnInitDialog attached.
    DetachWindow();
}

void CGUIDialog::SetItemID(QWidget* control, int id) {
    CGUIQtWindow::SetItemID(control, id);
}

QWidget* CGUIDialog::GetDlgItem(int id) const {
    return CGUIQtWindow::FindItem(this, id);
}

bool CGUIDialog::OnInitDialog() {
    // Clearing both registries lets OnInitDialog run again from scratch; plain entries destroy the
    // properties objects they own.
    skinned_.clear();
    plain_.clear();
    // reader_ must be filled before LoadProperties and before any registration, since controls
    // look up their child elements in it.
    reader_ = toollib::GetElementByID(templateId_);
    AttachWindow(std::make_unique<CGUIQtWindow>(this));
    LoadProperties(reader_);
    return true;
}

int CGUIDialog::LoadProperties(const toollib::CUTXMLPropertiesReader& reader) {
    // When the base load fails, neither the background nor the mask is loaded, and 0 is returned.
    if (!CGUIProperties::LoadProperties(reader)) return 0;
    int id = 0;
    if (reader.GetInt("ImageID", id)) LoadBackground(id);
    if (reader.GetInt("MaskID", id)) LoadMask(id);
    return 1;
}

void CGUIDialog::LoadBackground(int imageId) {
    const auto image = LoadBitmapResource(imageId);
    if (!image) return;
    background_ = QPixmap::fromImage(*image);
    // The client area takes the bitmap's size; the frame stays what it is.
    resize(background_.width(), background_.height() + CGUIQtWindow::ClientTop(this));
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CGUIDialog::LoadMask(int maskId) {
    const auto image = LoadBitmapResource(maskId);
    if (!image) return;
    const QImage& mask = *image;
    SetRegion(RegionFromMask(mask.width(), mask.height(),
                             [&mask](int x, int y) { return uint32_t(mask.pixel(x, y)); }));
}

void CGUIDialog::SetRegion(GUIRegion region) {
    CGUIProperties::SetRegion(std::move(region));
    // region was moved into the base, so the stored region_ is applied, not the moved-from
    // argument.
    CGUIQtWindow::ApplyRegion(this, region_);
}

GUIColour CGUIDialog::SetBackColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetBackColor(colour);
    // kNoColour is still stored in the base but leaves the Window palette as it was; the control
    // colours are reapplied either way.
    if (colour != kNoColour) {
        QPalette p = palette();
        p.setColor(QPalette::Window, toQColor(colour));
        setPalette(p);
    }
    ApplyControlColours();
    return previous;
}

int CGUIDialog::SetTextID(int id) {
    CGUIProperties::SetTextID(id);
    std::string text;
    if (toollib::LoadLangString(text, id)) setWindowTitle(QString::fromStdString(text));
    // Returns 1 even when no string is found; in that case the title is unchanged.
    return 1;
}

bool CGUIDialog::RegisterControl(int id, CGUIProperties& control) {
    QWidget* widget = dynamic_cast<QWidget*>(&control);
    // Refuses an object that is not a widget, or that is not the dialog item with this id, such as
    // a control registered under the wrong id.
    if (!widget || GetDlgItem(id) != widget) return false;
    control.AttachWindow(std::make_unique<CGUIQtWindow>(widget));
    control.LoadProperties(toollib::GetChildByID(reader_, id));
    // Registering an id again replaces its entry in place, keeping its position in the order that
    // LayoutControls follows.
    for (Skinned& s : skinned_) {
        if (s.id == id) {
            s = {id, &control, widget};
            return true;
        }
    }
    skinned_.push_back({id, &control, widget});
    return true;
}

bool CGUIDialog::RegisterPlainControl(int id) {
    QWidget* widget = GetDlgItem(id);
    if (!widget) return false;
    // No colours of its own: the platform's stay unless the description gives some (a black
    // default would paint a progress bar or a group box black).
    auto properties = std::make_unique<CGUIProperties>(kPlainControlColours);
    properties->AttachWindow(std::make_unique<CGUIQtWindow>(widget));
    properties->LoadProperties(toollib::GetChildByID(reader_, id));
    auto it = std::find_if(plain_.begin(), plain_.end(),
                           [id](const Plain& p) { return p.id == id; });
    if (it != plain_.end()) {
        *it = {id, std::move(properties), widget};  // the earlier object goes
    } else {
        plain_.push_back({id, std::move(properties), widget});
    }
    // The new colours show at once, though only in plain mode.
    ApplyControlColours();
    return true;
}

CGUIProperties* CGUIDialog::GetControlProperties(int id) const {
    for (const Skinned& s : skinned_) {
        // An entry whose widget was destroyed is passed over, and the search continues into the
        // plain registry.
        if (s.id == id && s.widget) return s.properties;
    }
    for (const Plain& p : plain_) {
        if (p.id == id) return p.properties.get();
    }
    return nullptr;
}

void CGUIDialog::LayoutControls() {
    ApplyLayout();
    std::vector<CGUIProperties*> live;
    for (const Skinned& s : skinned_) {
        if (s.widget) live.push_back(s.properties);
    }
    for (const Plain& p : plain_) {
        if (p.widget) live.push_back(p.properties.get());
    }
    // One pass per mode. An anchored control registered before an absolute one is still laid out
    // after it.
    for (int mode : {kLayoutAbsolute, kLayoutAnchored, kLayoutBeside}) {
        for (CGUIProperties* c : live) {
            if (c->GetLayoutMode() == mode) c->ApplyLayout();
        }
    }
}

void CGUIDialog::ReapplyTexts() {
    for (const Skinned& s : skinned_) {
        if (s.widget) s.properties->ReapplyText();
    }
    for (const Plain& p : plain_) {
        if (p.widget) p.properties->ReapplyText();
    }
}

void CGUIDialog::SetControlColourMode(int mode) {
    colourMode_ = mode;
    ApplyControlColours();
}

void CGUIDialog::ApplyControlColours() {
    // Plain mode colours only the plain controls. Dialog mode gives every direct child the
    // dialog's colours. Any other mode changes nothing.
    if (colourMode_ == kColourModePlain) {
        for (const Plain& p : plain_) {
            if (!p.widget) continue;
            setColours(p.widget, p.properties->GetTextColor(), p.properties->GetBackColor());
        }
    } else if (colourMode_ == kColourModeDialog) {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Separate windows and the menu bar keep their own palettes.
            if (child->isWindow() || child == menuBar_) continue;
            setColours(child, textColour_, backColour_);
        }
    }
}

void CGUIDialog::SetSwallowCloseKeys(bool swallow) {
    // Setting the same value does nothing, so the filter is installed at most once.
    if (swallow == swallow_) return;
    swallow_ = swallow;
    // Keys go to the focused control first: only an application-wide filter sees them all.
    if (swallow) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool CGUIDialog::eventFilter(QObject* watched, QEvent* event) {
    if (swallow_ && event->type() == QEvent::KeyPress &&
        isCloseKey(static_cast<QKeyEvent*>(event)->key())) {
        const QWidget* target = qobject_cast<QWidget*>(watched);
        // Only close keys aimed at this dialog or one of its descendants are consumed by returning
        // true; other windows still get theirs.
        if (target && (target == this || isAncestorOf(target))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CGUIDialog::closeEvent(QCloseEvent* event) {
    if (swallow_) {
        // Ignoring the event keeps the window open while swallowing is on.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CGUIDialog::SetMenuBar(QMenuBar* bar) {
    // The old band height is read first so that only the difference moves things. Going from a
    // 20-pixel bar to a 24-pixel one moves the children down by 4 and grows the window by 4;
    // passing null moves them back up by the whole old band.
    const int oldTop = CGUIQtWindow::ClientTop(this);
    menuBar_ = bar;
    const int top = bar ? bar->sizeHint().height() : 0;
    if (bar) {
        bar->setParent(this);
        bar->setGeometry(0, 0, width(), top);
        bar->show();
    }
    // The controls keep their client positions; the window grows by the band.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The bar itself stays at the top and is not shifted.
        if (!child->isWindow() && child != bar) child->move(child->pos() + QPoint(0, top - oldTop));
    }
    CGUIQtWindow::SetClientTop(this, top);
    resize(width(), height() + top - oldTop);
    LayoutControls();
}

void CGUIDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the bar the full width of the dialog on every resize.
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), CGUIQtWindow::ClientTop(this));
}

void CGUIDialog::paintEvent(QPaintEvent* event) {
    if (!background_.isNull()) {
        QPainter painter(this);
        // The background starts below the menu band and is painted before the base dialog paints.
        painter.drawPixmap(0, CGUIQtWindow::ClientTop(this), background_);
    }
    QDialog::paintEvent(event);
}

}  // namespace skinlib
