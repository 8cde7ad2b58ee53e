#pragma once
// The skinned drop-down list: a list the user picks from (no typing), in the skin's colours.
#include <QComboBox>
#include <cstdint>
#include <string>

#include "skinlib/GUIProperties.h"

namespace skinlib {

class CGUIComboBox : public QComboBox, public CGUIProperties {
public:
    explicit CGUIComboBox(QWidget* parent = nullptr);

    GUIColour SetBackColor(GUIColour colour) override;
    GUIColour SetTextColor(GUIColour colour) override;

    // Appends when index is -1; the index the item got, -1 when refused.
    int AddItem(const std::string& text, int index = -1);
    // Item data is kept when non-zero. The list shows no images: the image indexes are taken
    // for the record only.
    int InsertItem(int index, const std::string& text, int image, int selectedImage, int overlay,
                   intptr_t data);

private:
    void ApplyColours();
};

}  // namespace skinlib
