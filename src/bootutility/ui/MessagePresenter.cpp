/*
 * Shows the window's message boxes, or hands them to a test answerer instead. Show looks up both
 * texts by id in the current language and passes them to ShowText. When an answerer is set,
 * ShowText returns the answerer's result. Otherwise it maps the icon and buttons onto a
 * QMessageBox, records the box in open_ for CloseAll, lets the observer see it and runs it
 * modally. Any result other than Ok counts as Cancel.
 */
#include "bootutility/ui/MessagePresenter.h"

#include <algorithm>

#include "toollib/LangString.h"

namespace bootutility::ui {

CMessagePresenter::CMessagePresenter(QWidget* owner) : owner_(owner) {}

void CMessagePresenter::SetAnswerer(Answerer answerer) {
    answerer_ = std::move(answerer);
}

void CMessagePresenter::SetObserver(Observer observer) {
    observer_ = std::move(observer);
}

void CMessagePresenter::CloseAll() {
    for (const QPointer<QMessageBox>& box : open_) {
        // A QPointer turns null once its box is destroyed. done(Cancel) ends that box's exec, so
        // its ShowText returns Cancel.
        if (box) box->done(QMessageBox::Cancel);
    }
}

MessageAnswer CMessagePresenter::Show(int textId, int captionId, MessageIcon icon,
                                      MessageButtons buttons, MessageDefault defaultButton) {
    std::string text, caption;
    toollib::LoadLangString(text, textId);
    toollib::LoadLangString(caption, captionId);
    return ShowText(text, caption, icon, buttons, defaultButton);
}

MessageAnswer CMessagePresenter::ShowText(const std::string& text, const std::string& caption,
                                          MessageIcon icon, MessageButtons buttons,
                                          MessageDefault defaultButton) {
    const ShownMessage message{text, caption, icon, buttons, defaultButton};
    if (answerer_) return answerer_(message);
    const QMessageBox::Icon shown = icon == MessageIcon::Error     ? QMessageBox::Critical
                                    : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    const auto choice = buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                            : QMessageBox::Ok;
    QMessageBox box(shown, QString::fromStdString(caption), QString::fromStdString(text), choice,
                    owner_);
    // Cancel becomes the default only when the box has a Cancel button; with Ok alone,
    // MessageDefault::Cancel is ignored.
    const bool cancelFirst =
        buttons == MessageButtons::OkCancel && defaultButton == MessageDefault::Cancel;
    box.setDefaultButton(cancelFirst ? QMessageBox::Cancel : QMessageBox::Ok);
    // The box lives on this stack frame, so its entry is valid only during exec and is removed
    // right after.
    open_.emplace_back(&box);
    // The observer runs before exec so that a test can arrange a later click on the box.
    if (observer_) observer_(box, message);
    const int answer = box.exec();
    // Removal goes by pointer, so boxes opened and closed inside this exec leave this entry in
    // place.
    open_.erase(std::remove(open_.begin(), open_.end(), QPointer<QMessageBox>(&box)), open_.end());
    return answer == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

}  // namespace bootutility::ui
