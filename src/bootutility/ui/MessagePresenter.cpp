#include "bootutility/ui/MessagePresenter.h"

#include <QMessageBox>

#include "skinlib/LangString.h"

namespace bootutility::ui {

CMessagePresenter::CMessagePresenter(QWidget* owner) : owner_(owner) {}

void CMessagePresenter::SetAnswerer(Answerer answerer) {
    answerer_ = std::move(answerer);
}

MessageAnswer CMessagePresenter::Show(int textId, int captionId, MessageIcon icon,
                                      MessageButtons buttons, MessageDefault defaultButton) {
    std::string text, caption;
    skinlib::LoadLangString(text, textId);
    skinlib::LoadLangString(caption, captionId);
    return ShowText(text, caption, icon, buttons, defaultButton);
}

MessageAnswer CMessagePresenter::ShowText(const std::string& text, const std::string& caption,
                                          MessageIcon icon, MessageButtons buttons,
                                          MessageDefault defaultButton) {
    if (answerer_) return answerer_({text, caption, icon, buttons, defaultButton});
    const QMessageBox::Icon shown = icon == MessageIcon::Error     ? QMessageBox::Critical
                                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    const auto choice = buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                            : QMessageBox::Ok;
    QMessageBox box(shown, QString::fromStdString(caption), QString::fromStdString(text), choice,
                    owner_);
    const bool cancelFirst =
        buttons == MessageButtons::OkCancel && defaultButton == MessageDefault::Cancel;
    box.setDefaultButton(cancelFirst ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

}  // namespace bootutility::ui
