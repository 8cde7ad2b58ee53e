/*
 * Hooks the presenter so that each box it shows is recorded, counted as open until it finishes,
 * and handed the oldest queued step, or an OK press when the queue is empty; that step runs as a
 * zero-delay timer event inside the box's own loop.
 */
#include "BoxDesk.h"

#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace uitest {

BoxDesk::BoxDesk(bootutility::ui::CMessagePresenter& presenter) : presenter_(presenter) {
    presenter_.SetAnswerer({});
    presenter_.SetObserver([this](QMessageBox& box, const bootutility::ui::ShownMessage& m) {
        shown_.push_back(m);
        ++open_;
        // A single-shot connection lowers the count once per box, so open() returns to zero when
        // every box has finished.
        QObject::connect(&box, &QDialog::finished, &box, [this] { --open_; },
                         Qt::SingleShotConnection);
        Step step = answer(QMessageBox::Ok);
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        // Bound to the box: a box closed by the program before the step ran drops it.
        QTimer::singleShot(0, &box, [step = std::move(step), &box] { step(box); });
    });
}

// Removes the observer, so the presenter no longer calls a lambda that captures this object after
// it is gone.
BoxDesk::~BoxDesk() { presenter_.SetObserver({}); }

void BoxDesk::then(Step step) { steps_.push_back(std::move(step)); }

BoxDesk::Step BoxDesk::answer(QMessageBox::StandardButton button) {
    return [button](QMessageBox& box) { press(box, button); };
}

void BoxDesk::press(QMessageBox& box, QMessageBox::StandardButton button) {
    QAbstractButton* b = box.button(button);
    ASSERT_NE(b, nullptr) << "the box has no such button";
    b->click();
}

}  // namespace uitest
