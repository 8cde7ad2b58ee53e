// zuzu-doduzir on the machine the tests run on, where no Datakite is plugged in: its options as
// a whole process, and its window opened and closed again as a person would.
#include <gtest/gtest.h>

#include <QTimer>
#include <array>
#include <cstdio>

#include "ProgramRun.h"
#include "bootutility/ui/FormatterDlg.h"
#include "skinlib/QtTestApp.h"

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp);

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error together
};

ProgramRun runProgram(const std::string& args) {
    ProgramRun run;
    FILE* p = ::popen((std::string(ZD_ZUZU_DODUZIR) + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr) return run;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), p)) > 0;)
        run.output.append(buffer.data(), n);
    const int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ZuzuDoduzirProcess, AnswersItsOptionsAndRefusesOthers) {
    struct Case {
        const char* args;
        int status;
        const char* shown;
    };
    const Case cases[] = {
        {"--help", 0, "usage: zuzu-doduzir [--help | --version]"},
        {"--version", 0, "zuzu-doduzir (Zuzu Doduzir) " ZD_PROJECT_VERSION "\n"},
        {"--format", 2, "zuzu-doduzir: unknown option \"--format\"\nusage:"},
        {"/dev/sdb", 2, "zuzu-doduzir: unexpected \"/dev/sdb\""},
        {"--help --version", 2, "zuzu-doduzir: one option at a time\nusage:"},
        {"--version -x", 2, "zuzu-doduzir: unknown option \"-x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ProgramRun run = runProgram(c.args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
}

// The window opens over this machine's devices, shows no key and closes with the program's
// normal ending.
TEST(ZuzuDoduzirRun, TheWindowOpensWithoutAKeyAndClosesCleanly) {
    std::vector<std::string> said;
    bool opened = false;
    bool startEnabled = true;
    const int code = zdapp::RunOnThisMachine(
        [&](const std::string& line) { said.push_back(line); },
        [&](bootutility::ui::CFormatterDlg& window) {
            // After the window's own start-up has run.
            QTimer::singleShot(0, &window, [&] {
                opened = window.isVisible();
                startEnabled = window.StartButton().isEnabled();
                window.CloseButton().click();
            });
        });
    EXPECT_EQ(code, 0) << testing::PrintToString(said);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(startEnabled);
    EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
}

}  // namespace
