// zd-guest-window: zuzu-doduzir's window on the machine it runs on, driven as a person would,
// for the guest tests. It waits for a key to show in the window, says what the window shows
// ("shown: <title> | <capacity> | <firmware>"), presses Start, answers each box with OK (saying
// "box: <text>") and ends when the format has ended ("ended"). Exit status: the program's,
// or 3 when the session did not end within its bound.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "ProgramRun.h"
#include "bootutility/ui/FormatterDlg.h"

namespace {

using bootutility::ui::CFormatterDlg;
using Clock = std::chrono::steady_clock;

constexpr auto kBound = std::chrono::seconds(90);

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Session {
public:
    explicit Session(CFormatterDlg& window) : window_(window), deadline_(Clock::now() + kBound) {
        QObject::connect(&timer_, &QTimer::timeout, &window_, [this] { Step(); });
        timer_.start(100);
    }
    bool TimedOut() const { return timedOut_; }

private:
    // Runs inside the boxes' own loops too, so it answers them as they come.
    void Step() {
        if (Clock::now() > deadline_) return End(true);
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &window_) return Answer(modal);
        if (!started_ && window_.StartButton().isEnabled() &&
            window_.windowTitle().endsWith(":\\")) {
            say("shown: " + window_.windowTitle().toStdString() + " | " +
                window_.CapacityEdit().GetText() + " | " +
                window_.FirmwareLabel().text().toStdString());
            started_ = true;
            // From a fresh event: the box that Start opens runs its own loop.
            QTimer::singleShot(0, &window_, [this] { window_.StartButton().click(); });
        } else if (started_ && answered_ > 0 && !window_.IsFormatting() &&
                   window_.CloseButton().isEnabled()) {
            End(false);
        }
    }
    void Answer(QWidget* modal) {
        ++answered_;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            say("box: " + box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            say("box: " + dialog->windowTitle().toStdString());
            dialog->accept();
        }
    }
    void End(bool timedOut) {
        timedOut_ = timedOut;
        timer_.stop();
        say(timedOut ? "the session did not end in time" : "ended");
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &window_) modal->close();
        window_.done(0);
    }

    CFormatterDlg& window_;
    Clock::time_point deadline_;
    QTimer timer_;
    bool started_ = false;
    int answered_ = 0;
    bool timedOut_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    std::unique_ptr<Session> session;
    const int code = zdapp::RunOnThisMachine(
        [](const std::string& line) { say("zuzu-doduzir: " + line); },
        [&](CFormatterDlg& window) { session = std::make_unique<Session>(window); });
    const bool timedOut = session && session->TimedOut();
    session.reset();
    return timedOut ? 3 : code;
}
