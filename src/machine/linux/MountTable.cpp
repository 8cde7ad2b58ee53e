/*
 * Reads the kernel's mount table for this process and turns each line into a Mount. Each line is
 * split into space-separated words. The code takes the device's major:minor, the mount point, and
 * the type and source that follow the "-" separator. Lines too short or with unreadable numbers
 * are skipped, and an unreadable table gives no mounts.
 */
#include "machine/linux/MountTable.h"

#include <fstream>
#include <sstream>

namespace machine::linuxhost {

namespace {

// Blanks, tabs, new lines and backslashes in paths are written as \ooo.
std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Three octal digits make one byte, for example "\040" gives 0*64+4*8+0 = 32, a blank. A
        // first digit of 0 to 3 keeps the value below 256.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                            (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t from = 0;
    while (from < line.size()) {
        // Runs of blanks yield no empty words.
        const size_t end = std::min(line.find(' ', from), line.size());
        if (end > from) out.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

}  // namespace

std::vector<Mount> parseMountInfo(std::string_view text) {
    std::vector<Mount> mounts;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const auto w = words(text.substr(from, end - from));
        from = end + 1;
        // id parent major:minor root mount-point options [optional fields...] - type source ...
        size_t dash = 6;
        while (dash < w.size() && w[dash] != "-") ++dash;
        if (w.size() < 5 || dash + 2 >= w.size()) continue;
        const std::string_view device = w[2];
        const size_t colon = device.find(':');
        if (colon == std::string_view::npos) continue;
        Mount m;
        // stoul throws on text that is not a number, and that line is skipped.
        try {
            m.major = static_cast<uint32_t>(std::stoul(std::string(device.substr(0, colon))));
            m.minor = static_cast<uint32_t>(std::stoul(std::string(device.substr(colon + 1))));
        } catch (...) {
            continue;
        }
        m.mountPoint = unescape(w[4]);
        m.fileSystem = std::string(w[dash + 1]);
        m.source = unescape(w[dash + 2]);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::vector<Mount> currentMounts() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return parseMountInfo(text.str());
}

}  // namespace machine::linuxhost
