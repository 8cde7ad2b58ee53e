// The main window's template: every control at a sensible place of the 270 x 400 window, in the
// order the focus moves through them. The UI description then moves and stretches them.
#include "bootutility/ui/FormatterDlg.h"

namespace bootutility::ui {

namespace {

void place(QWidget& w, int id, const QRect& r) {
    skinlib::CGUIDialog::SetItemID(&w, id);
    w.setGeometry(r);
}

}  // namespace

CFormatterDlg::CFormatterDlg(QWidget* parent)
    : CGUIDialog(kTemplateId, parent),
      capacityCaption_(this),
      firmware_(this),
      capacity_(this),
      fileSystemCaption_(this),
      fileSystem_(this),
      allocationCaption_(this),
      allocation_(this),
      labelCaption_(this),
      label_(this),
      frame_(this),
      quick_(this),
      makeBoot_(this),
      progress_(this),
      start_(this, skinlib::kButtonPush),
      close_(this, skinlib::kButtonDefPush),
      messages_(this),
      about_(this) {
    BuildTemplate();
}

// No key callback may reach a window being destroyed (removal waits for one in flight, and the
// callbacks post to the window); the job then waits for a format in progress, whose reports
// still reach a whole window and are dropped with it.
CFormatterDlg::~CFormatterDlg() {
    watch_.Stop();
    job_.reset();
}

void CFormatterDlg::BuildTemplate() {
    resize(270, 400);
    place(capacityCaption_, IDC_CAPACITY_TXT, {10, 13, 160, 13});
    place(firmware_, IDC_FW_TEXT, {180, 13, 74, 13});
    place(capacity_, IDC_CAPACITY_ENTRY, {10, 33, 244, 20});
    place(fileSystemCaption_, IDC_FS_TXT, {10, 57, 244, 13});
    place(fileSystem_, IDC_FAT_ENTRY, {10, 80, 244, 22});
    place(allocationCaption_, IDC_ALOCATION_LABEL, {10, 106, 244, 13});
    place(allocation_, IDC_ALLOC_US, {10, 128, 244, 22});
    place(labelCaption_, IDC_VOLUME_LABEL_TXT, {10, 159, 244, 13});
    place(label_, IDC_VOLUME_LABEL_EDIT, {10, 180, 244, 20});
    place(frame_, IDC_STATIC_FRAME, {10, 207, 244, 72});
    place(quick_, IDC_QUICK_FORMAT_CHECK, {23, 225, 229, 16});
    place(makeBoot_, IDC_MAKE_BOOT_CHECK, {23, 250, 229, 16});
    place(progress_, IDC_PROGRESS_BAR, {10, 296, 244, 16});
    place(start_, IDC_FORMAT_BUTTON, {94, 339, 75, 24});
    place(close_, IDCANCEL, {179, 339, 75, 24});

    firmware_.SetStyle(skinlib::CGUILabel::Style::Right);
    capacity_.SetReadOnly(true);
    label_.setMaxLength(kLabelLimit);
    progress_.setTextVisible(false);
    connect(&close_, &QPushButton::clicked, this, &CFormatterDlg::reject);
    connect(&makeBoot_, &QPushButton::clicked, this, &CFormatterDlg::OnMakeBootClicked);
    connect(&start_, &QPushButton::clicked, this, &CFormatterDlg::OnStart);
    // Every change, typed or set: the Windows edit reports both.
    connect(&label_, &QLineEdit::textChanged, this, &CFormatterDlg::OnLabelChanged);
}

void CFormatterDlg::RegisterControls() {
    const std::pair<int, skinlib::CGUIProperties*> skinned[] = {
        {IDC_ALLOC_US, &allocation_},          {IDC_FAT_ENTRY, &fileSystem_},
        {IDC_CAPACITY_ENTRY, &capacity_},      {IDC_VOLUME_LABEL_EDIT, &label_},
        {IDCANCEL, &close_},                   {IDC_FORMAT_BUTTON, &start_},
        {IDC_QUICK_FORMAT_CHECK, &quick_},     {IDC_MAKE_BOOT_CHECK, &makeBoot_},
        {IDC_FS_TXT, &fileSystemCaption_},     {IDC_CAPACITY_TXT, &capacityCaption_},
        {IDC_VOLUME_LABEL_TXT, &labelCaption_}, {IDC_ALOCATION_LABEL, &allocationCaption_},
        {IDC_FW_TEXT, &firmware_},
    };
    for (const auto& [id, control] : skinned) RegisterControl(id, *control);
    RegisterPlainControl(IDC_PROGRESS_BAR);
    RegisterPlainControl(IDC_STATIC_FRAME);
}

}  // namespace bootutility::ui
