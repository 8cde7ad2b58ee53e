#include "ScreenshotDirector.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "os/Clock.h"

namespace zdsim {

namespace {

using bootutility::ui::CFormatterDlg;
using bootutility::ui::CWindowMessage;

constexpr int kStepMs = 200;
// Long enough for a key's plug-in, a format and its pauses; a session that takes longer is stuck.
constexpr uint32_t kSessionLimitMs = 120000;
// Shots of a box go under these names, in the order the boxes come.
const char* const kModalShots[] = {"about.png", "warning.png", "format-complete.png"};

}  // namespace

CScreenshotDirector::CScreenshotDirector(CFormatterDlg& window, std::filesystem::path folder,
                                         std::function<void(const std::string&)> report)
    : QObject(&window), window_(window), folder_(std::move(folder)), report_(std::move(report)) {
    deadline_ = os::tickCount64() + kSessionLimitMs;
    window_.installEventFilter(this);
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    // On the os clock, like every other wait of the session.
    const auto step =
        std::chrono::duration_cast<std::chrono::milliseconds>(os::realDuration(kStepMs));
    timer_.start(std::max<int>(1, int(step.count())));
}

void CScreenshotDirector::Save(QWidget& widget, const std::string& name) {
    const std::filesystem::path file = folder_ / name;
    if (!widget.grab().save(QString::fromStdString(file.string()), "PNG")) {
        Fail("could not save " + file.string());
        return;
    }
    report_("saved " + file.string());
}

void CScreenshotDirector::Fail(const std::string& why) {
    report_("screenshots: " + why);
    stage_ = Stage::Done;
    timer_.stop();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &window_) modal->close();
    window_.done(0);
}

// Runs inside the nested loops of boxes too, so it answers them as they come.
void CScreenshotDirector::Step() {
    if (stage_ == Stage::Done) return;
    if (os::tickCount64() > deadline_) return Fail("the session did not end in time");
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &window_) return AnswerModal();
    switch (stage_) {
        case Stage::NoKey:
            if (window_.isVisible()) {
                Save(window_, "main-no-key.png");
                stage_ = Stage::WaitForKey;
            }
            break;
        case Stage::WaitForKey:
            // The drive comes with the key's volume, which may join after its interface.
            if (window_.StartButton().isEnabled() && window_.windowTitle().endsWith(":\\")) {
                Save(window_, "main-with-key.png");
                stage_ = Stage::About;
            }
            break;
        // Each runs a box's loop: started from a fresh event, so that this timer, which may not
        // fire again while its own call runs, answers the box.
        case Stage::About:
            stage_ = Stage::Format;
            QTimer::singleShot(0, &window_,
                               [this] { window_.OnCommand(CFormatterDlg::kAboutCommand); });
            break;
        case Stage::Format:
            stage_ = Stage::AfterFormat;
            window_.LabelEdit().SetText("DATAKITE");
            // The warning, the pause, the hand-over.
            QTimer::singleShot(0, &window_, [this] { window_.StartButton().click(); });
            break;
        case Stage::AfterFormat:
            if (!window_.IsFormatting() && window_.CloseButton().isEnabled()) {
                Save(window_, "main-after-format.png");
                stage_ = Stage::Done;
                finished_ = modalCount_ == int(std::size(kModalShots)) && formatShot_;
                if (!finished_) report_("screenshots: a picture is missing");
                timer_.stop();
                window_.done(0);
            }
            break;
        case Stage::Done:
            break;
    }
}

void CScreenshotDirector::AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modalCount_ >= int(std::size(kModalShots)))
        return Fail("an unexpected box: " + modal->windowTitle().toStdString());
    Save(*modal, kModalShots[modalCount_++]);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->accept();
    }
}

// A format's progress reaches the window as posted messages; the first one part-way is pictured
// as the window shows it.
bool CScreenshotDirector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && !formatShot_ && CWindowMessage::Is(event)) {
        const auto* message = static_cast<CWindowMessage*>(event);
        const int percent = int(message->WParam() & 0xFFFF);
        const bool partWay = message->Message() == bootutility::ui::UM_FORMAT_PROGRESS &&
                             percent > 0 && percent < 100;
        if (partWay || message->Message() == bootutility::ui::UM_FORMAT_DONE) {
            if (partWay) window_.ProgressBar().setValue(percent);
            formatShot_ = true;
            Save(window_, "main-formatting.png");
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zdsim
