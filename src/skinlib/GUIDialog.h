#pragma once
// The skinned dialog: finds its own element of the UI description by its template id, carries
// its skin properties, keeps the skinned controls registered under their dialog-item ids, lays
// them out, re-texts them after a language change and gives the plain controls their colours.
//
// Two registries: skinned controls (objects of the control classes, which are both a widget and
// a CGUIProperties; the registry does not own them) and plain controls (a progress bar, a group
// box: the dialog keeps a free-standing CGUIProperties for each, which only takes the common
// keys).
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <vector>

#include "skinlib/GUIProperties.h"
#include "toollib/UTXMLPropertiesReader.h"

class QMenuBar;

namespace skinlib {

class CGUIDialog : public QDialog, public CGUIProperties {
    Q_OBJECT

public:
    // Which controls the dialog colours: in mode 2 the plain controls get their own properties'
    // colours; in mode 1 every control gets the dialog's.
    static constexpr int kColourModeDialog = 1;
    static constexpr int kColourModePlain = 2;

    explicit CGUIDialog(int templateId, QWidget* parent = nullptr);
    ~CGUIDialog() override;

    int GetTemplateID() const { return templateId_; }
    // Dialog items: the direct child controls, each with its id.
    static void SetItemID(QWidget* control, int id);
    QWidget* GetDlgItem(int id) const;

    // Empties both registries, finds the dialog's element and loads the dialog's own keys.
    // Subclasses call it first in their own initialisation.
    virtual bool OnInitDialog();

    // control must be the widget of dialog item id; false (nothing registered) otherwise.
    bool RegisterControl(int id, CGUIProperties& control);
    bool RegisterPlainControl(int id);
    // The properties registered under id (skinned controls first); null when none.
    CGUIProperties* GetControlProperties(int id) const;

    // The dialog's own layout, then every registered control: absolute ones first, then the
    // anchored, then those beside a reference, each group in registration order.
    void LayoutControls();
    // Shows every registered control's text again in the current language.
    void ReapplyTexts();

    void SetControlColourMode(int mode);
    int GetControlColourMode() const { return colourMode_; }
    // Swallow Enter, Escape and the window's Close (the Close button still ends the dialog).
    void SetSwallowCloseKeys(bool swallow);
    bool GetSwallowCloseKeys() const { return swallow_; }
    // A menu bar above the client area: the dialog grows by its height and lays out again.
    void SetMenuBar(QMenuBar* bar);

    const toollib::CUTXMLPropertiesReader& GetReader() const { return reader_; }
    const QPixmap& GetBackgroundImage() const { return background_; }

    int LoadProperties(const toollib::CUTXMLPropertiesReader& reader) override;
    GUIColour SetBackColor(GUIColour colour) override;
    int SetTextID(int id) override;
    void SetRegion(GUIRegion region) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Skinned {
        int id;
        CGUIProperties* properties;
        QPointer<QWidget> widget;  // a destroyed control is left out
    };
    struct Plain {
        int id;
        std::unique_ptr<CGUIProperties> properties;
        QPointer<QWidget> widget;
    };

    void LoadBackground(int imageId);
    void LoadMask(int maskId);
    void ApplyControlColours();

    const int templateId_;
    toollib::CUTXMLPropertiesReader reader_;
    QPixmap background_;
    std::vector<Skinned> skinned_;
    std::vector<Plain> plain_;
    int colourMode_ = kColourModePlain;
    bool swallow_ = false;
    QPointer<QMenuBar> menuBar_;
};

}  // namespace skinlib
