#pragma once
// What the window tests share: a fresh language set-up with English and German installed unless
// a test says otherwise, the UI description unloaded between tests, a simulated PC with the SDK
// started (every window listens for keys), message boxes answered by the test (every box is
// recorded), and waiting for what other threads post to the windows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bootutility/ui/LanguageSelection.h"
#include "common/SimPc.h"
#include "bootutility/ui/MessagePresenter.h"
#include "bootutility/ui/Preferences.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "os/Profile.h"
#include "toollib/LangString.h"
#include "toollib/UIDocument.h"

namespace uitest {

using zdtest::datakite;
using zdtest::Family;
using zdtest::kMiB;
using zdtest::KeySettings;
using zdtest::PluggedDevice;
using zdtest::SimKey;
using zdtest::SimPc;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(iniPath());
        os::setUserDefaultLanguageForTests(1033);
        os::setInstalledLanguagesForTests(std::vector<uint16_t>{1033, 1031});
        bootutility::ui::ResetLanguageLists();
        toollib::SetCurrentLanguage(0);
        toollib::ReleaseUIDocument();
        pc = std::make_unique<SimPc>();
    }
    void TearDown() override {
        pc.reset();
        toollib::ReleaseUIDocument();
        toollib::SetCurrentLanguage(0);
        bootutility::ui::ResetLanguageLists();
        os::setUserDefaultLanguageForTests(std::nullopt);
        os::setInstalledLanguagesForTests(std::nullopt);
        std::filesystem::remove(iniPath());
    }
    static std::filesystem::path iniPath() {
        return os::profileFolder() / bootutility::ui::kPreferencesFile;
    }
    // Records every box and answers it with answer.
    void answerBoxes(bootutility::ui::CMessagePresenter& presenter,
                     bootutility::ui::MessageAnswer answer = bootutility::ui::MessageAnswer::Ok) {
        presenter.SetAnswerer([this, answer](const bootutility::ui::ShownMessage& m) {
            shown.push_back(m);
            return answer;
        });
    }

    // Handles the windows' posted messages until cond holds; false when ms scaled milliseconds
    // passed first.
    static bool pumpUntil(const std::function<bool()>& cond, uint32_t ms = 60000) {
        const uint64_t end = os::tickCount64() + ms;
        for (;;) {
            QCoreApplication::processEvents();
            if (cond()) return true;
            if (os::tickCount64() >= end) return false;
            os::sleepMs(10);
        }
    }
    // Handles what arrives for ms scaled milliseconds.
    static void pumpFor(uint32_t ms) {
        pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<SimPc> pc;
    std::vector<bootutility::ui::ShownMessage> shown;
};

}  // namespace uitest
