// The preferences file (a private profile) as the program reads and rewrites it: the input is
// the file found on disk. The language is read, written and read back; an entry of another
// section must come through the rewrite unchanged, and a second identical write changes nothing.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/FuzzCheck.h"
#include "os/Profile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "KolvanexBootUtility.ini";
constexpr const char* kSection = "http://www.example.com/datakite/support";
constexpr const char* kKey = "SettingLanguage";

fs::path folder() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("zd-fuzz-profile-" + std::to_string(getpid()));
        fs::create_directories(p);
        os::setProfileFolder(p);
        return p;
    }();
    return path;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = folder() / kFile;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    os::getPrivateProfileInt(kSection, kKey, 0, kFile);
    const int otherBefore = os::getPrivateProfileInt("Other", "Value", -7, kFile);
    if (!os::writePrivateProfileString(kSection, kKey, "1031", kFile)) return 0;
    zdfuzz::require(os::getPrivateProfileInt(kSection, kKey, 0, kFile) == 1031,
                    "the language written is read back");
    zdfuzz::require(os::getPrivateProfileInt("Other", "Value", -7, kFile) == otherBefore,
                    "another section's entry is kept");
    const std::string written = contents(file);
    zdfuzz::require(os::writePrivateProfileString(kSection, kKey, "1031", kFile),
                    "a file just written is written again");
    zdfuzz::require(contents(file) == written, "writing the same value again changes nothing");
    return 0;
}
