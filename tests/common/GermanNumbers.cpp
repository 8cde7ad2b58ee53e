/*
 * Switches LC_NUMERIC to German for one test. SetUp remembers the current setting and tries the
 * system's de_DE.UTF-8; failing that, it builds the locale with localedef into a per-process
 * temporary folder and names that folder in LOCPATH. TearDown restores the setting.
 */
#include "common/GermanNumbers.h"

#include <clocale>
#include <cstdlib>

#include "os/Process.h"

namespace zdtest {

void GermanNumbers::SetUp() {
    previous_ = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
    folder_ = std::filesystem::temp_directory_path() /
              ("zd-locale-" + std::to_string(os::processId()));
    std::filesystem::create_directories(folder_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        setenv("LOCPATH", folder_.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
    }
    GTEST_SKIP() << "no German locale and localedef could not make one (package locales)";
}

void GermanNumbers::TearDown() {
    std::setlocale(LC_NUMERIC, previous_.c_str());
    // folder_ stays empty when the system already had the locale, so LOCPATH and the folder are
    // only touched for a generated one.
    if (!folder_.empty()) {
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace zdtest
