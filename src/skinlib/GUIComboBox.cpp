/*
 * A drop-down list the user can only pick from, drawn in the edit class's colours. Each colour
 * setter stores the value through CGUIProperties, then rebuilds the palette from the stored
 * colours. Where a colour is missing, window white and button-text black are used instead.
 * Insertion clamps the index to the list, keeps the item's data, and keeps image indexes in roles
 * of their own.
 */
#include "skinlib/GUIComboBox.h"

#include "skinlib/GUIDrawing.h"

namespace skinlib {

namespace {
// These roles sit above Qt::UserRole, which holds the item data, so image indexes never overwrite
// it.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kOverlayRole = Qt::UserRole + 3;
}  // namespace

CGUIComboBox::CGUIComboBox(QWidget* parent) : QComboBox(parent), CGUIProperties(kEditColours) {
    setEditable(false);
    ApplyColours();
}

GUIColour CGUIComboBox::SetBackColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetBackColor(colour);
    ApplyColours();
    return previous;
}

GUIColour CGUIComboBox::SetTextColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetTextColor(colour);
    ApplyColours();
    return previous;
}

void CGUIComboBox::ApplyColours() {
    QPalette p = palette();
    const QColor back = ToQColor(backColour_, kSysWindow);
    const QColor text = ToQColor(textColour_, kSysButtonText);
    // Base and Button both take the background, so the open list and the closed face match.
    for (auto role : {QPalette::Base, QPalette::Button}) p.setColor(role, back);
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) p.setColor(role, text);
    setPalette(p);
}

int CGUIComboBox::AddItem(const std::string& text, int index) {
    return InsertItem(index, text, 0, 0, 0, 0);
}

int CGUIComboBox::InsertItem(int index, const std::string& text, int image, int selectedImage,
                             int overlay, intptr_t data) {
    if (index < -1) return -1;
    // An index of -1, or one past the end, appends. With 3 items, index 7 lands at 3, while index
    // 1 inserts before the second item.
    const int at = index == -1 || index > count() ? count() : index;
    insertItem(at, QString::fromStdString(text));
    // Zero values are not stored, so reading a role that was never set gives an invalid QVariant,
    // not 0.
    if (data != 0) setItemData(at, QVariant::fromValue<qlonglong>(data));
    if (image != 0) setItemData(at, image, kImageRole);
    if (selectedImage != 0) setItemData(at, selectedImage, kSelectedImageRole);
    if (overlay != 0) setItemData(at, overlay, kOverlayRole);
    return at;
}

}  // namespace skinlib
