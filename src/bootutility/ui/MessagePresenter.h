#pragma once
// The window's message boxes: every text a string-table id looked up in the current language
// when the box is shown, the window as owner. Tests answer the boxes instead of a person: with
// an answerer in place of the box, or by watching each real box open and clicking it later.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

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
    using Observer = std::function<void(QMessageBox&, const ShownMessage&)>;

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
    // Told of each real box just before it runs.
    void SetObserver(Observer observer);

    // Closes every box still open, as Cancel: the program is ending under them.
    void CloseAll();

private:
    QPointer<QWidget> owner_;
    Answerer answerer_;
    Observer observer_;
    std::vector<QPointer<QMessageBox>> open_;  // innermost last
};

}  // namespace bootutility::ui
