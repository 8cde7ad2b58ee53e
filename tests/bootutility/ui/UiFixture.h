#pragma once
// What the window tests share: a fresh language set-up with English and German installed unless
// a test says otherwise, the UI description unloaded between tests, and message boxes answered
// by the test (every box is recorded).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "bootutility/ui/LanguageSelection.h"
#include "bootutility/ui/MessagePresenter.h"
#include "bootutility/ui/Preferences.h"
#include "os/Locale.h"
#include "os/Profile.h"
#include "skinlib/LangString.h"
#include "toollib/UIDocument.h"

namespace uitest {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(iniPath());
        os::setUserDefaultLanguageForTests(1033);
        os::setInstalledLanguagesForTests(std::vector<uint16_t>{1033, 1031});
        bootutility::ui::ResetLanguageLists();
        skinlib::SetCurrentLanguage(0);
        toollib::ReleaseUIDocument();
    }
    void TearDown() override {
        toollib::ReleaseUIDocument();
        skinlib::SetCurrentLanguage(0);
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

    std::vector<bootutility::ui::ShownMessage> shown;
};

}  // namespace uitest
