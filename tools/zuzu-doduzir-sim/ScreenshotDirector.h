#pragma once
// Screenshot mode: takes the main window through a whole session by itself (no key, the key
// shown, the About box, the warning, a format under way, its result, the window afterwards) and
// saves each as a PNG. Message boxes and the About box are the real ones, answered once saved.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace bootutility::ui {
class CFormatterDlg;
}

namespace zdsim {

class CScreenshotDirector : public QObject {
public:
    // Lives as the window's child, so it goes with the window.
    CScreenshotDirector(bootutility::ui::CFormatterDlg& window, std::filesystem::path folder,
                        std::function<void(const std::string&)> report);

    // Every picture saved and the window closed by the director.
    bool Finished() const { return finished_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage { NoKey, WaitForKey, About, Format, AfterFormat, Done };

    void Step();
    // A box or dialog over the window: saved under its name, then answered.
    void AnswerModal();
    void Save(QWidget& widget, const std::string& name);
    void Fail(const std::string& why);

    bootutility::ui::CFormatterDlg& window_;
    std::filesystem::path folder_;
    std::function<void(const std::string&)> report_;
    QTimer timer_;
    Stage stage_ = Stage::NoKey;
    int modalCount_ = 0;
    bool formatShot_ = false;
    bool finished_ = false;
    uint64_t deadline_ = 0;
};

}  // namespace zdsim
