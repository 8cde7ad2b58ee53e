#pragma once
// The window's message boxes: every text a string-table id looked up in the current language
// when the box is shown, the window as owner. Tests answer the boxes instead of a person.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

namespace bootutility::ui {

enum class MessageIcon { Error, Warning, Information };
enum class MessageButtons { Ok, OkCancel };
// The button that Enter presses.
enum class MessageDefault { Ok, Cancel };
enum class MessageAnswer { Ok, Cancel };

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
    MessageDefault defaultButton;
};

class CMessagePresenter {
public:
    using Answerer = std::function<MessageAnswer(const ShownMessage&)>;

    explicit CMessagePresenter(QWidget* owner);

    // Shows the box modally (or hands it to the answerer) and returns the answer.
    MessageAnswer Show(int textId, int captionId, MessageIcon icon,
                       MessageButtons buttons = MessageButtons::Ok,
                       MessageDefault defaultButton = MessageDefault::Ok);
    MessageAnswer ShowText(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons = MessageButtons::Ok,
                           MessageDefault defaultButton = MessageDefault::Ok);
    // Replaces the modal box; an empty answerer brings it back.
    void SetAnswerer(Answerer answerer);

private:
    QPointer<QWidget> owner_;
    Answerer answerer_;
};

}  // namespace bootutility::ui
