#pragma once
// The window's message boxes met as a person meets them: each box really opens (modal, with its
// own event loop) and is recorded; what the test does about it runs later, as a fresh event
// inside that loop: plug or pull keys, wait for what follows, press a button. Boxes take the
// steps in the order they open; a box with no step left is answered OK.
#include <QMessageBox>

#include <deque>
#include <functional>
#include <vector>

#include "bootutility/ui/MessagePresenter.h"

namespace uitest {

class BoxDesk {
public:
    using Step = std::function<void(QMessageBox&)>;

    explicit BoxDesk(bootutility::ui::CMessagePresenter& presenter);
    ~BoxDesk();
    BoxDesk(const BoxDesk&) = delete;
    BoxDesk& operator=(const BoxDesk&) = delete;

    void then(Step step);
    // A step that only presses button.
    static Step answer(QMessageBox::StandardButton button);
    static void press(QMessageBox& box, QMessageBox::StandardButton button);

    const std::vector<bootutility::ui::ShownMessage>& shown() const { return shown_; }
    // Boxes open now.
    int open() const { return open_; }

private:
    bootutility::ui::CMessagePresenter& presenter_;
    std::deque<Step> steps_;
    std::vector<bootutility::ui::ShownMessage> shown_;
    int open_ = 0;
};

}  // namespace uitest
