#include "os/Profile.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "os/Process.h"
#include "os/RegularFile.h"
#include "os/UserFolders.h"

namespace os {
namespace {

namespace fs = std::filesystem;

struct ProfileState {
    std::mutex mutex;  // one reader or writer of profile files at a time in this process
    std::optional<fs::path> folder;
};

ProfileState& profileState() {
    static ProfileState* s = new ProfileState;  // never destroyed: may be used during exit
    return *s;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A parsed view of one line of the file.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section name or key
    std::string_view value;  // entry value
};

Line parseLine(std::string_view raw) {
    const std::string_view s = trim(raw);
    Line line;
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.rfind(']');
        line.kind = Line::Section;
        line.name = close == std::string_view::npos ? s.substr(1) : s.substr(1, close - 1);
    } else if (const size_t eq = s.find('='); eq != std::string_view::npos) {
        line.kind = Line::Entry;
        line.name = trim(s.substr(0, eq));
        line.value = trim(s.substr(eq + 1));
    }
    return line;
}

// Each line keeps the carriage return of its own line end, so that a rewrite gives back every
// line it does not change byte for byte, in a file of mixed line ends too. Lines the profile
// adds end as the file's first line does.
struct ProfileFile {
    std::vector<std::string> lines;  // without their "\n"
    std::string cr;                  // "\r" when the first line ends with CR LF
};

// The end a line written in place of raw (or added, when raw is null) takes.
std::string_view endOf(const ProfileFile& file, const std::string* raw) {
    if (raw == nullptr) return file.cr;
    return !raw->empty() && raw->back() == '\r' ? "\r" : "";
}

// A FIFO, directory or device under the file's name is no profile file.
std::optional<ProfileFile> load(const fs::path& path) {
    const std::optional<std::string> content = readRegularFile(path);
    if (!content) return std::nullopt;
    std::istringstream in(*content);
    ProfileFile file;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && !line.empty() && line.back() == '\r') file.cr = "\r";
        first = false;
        file.lines.push_back(std::move(line));
    }
    return file;
}

bool save(const fs::path& path, const ProfileFile& file) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    temp += ".tmp-";
    temp += std::to_string(processId());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& line : file.lines) out << line << '\n';
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

fs::path resolve(std::string_view fileName) {
    const fs::path given{std::string(fileName)};
    return given.is_absolute() ? given : profileFolder() / given;
}

// The value of section/key, quotes around it removed; nullopt when absent.
std::optional<std::string> findValue(const ProfileFile& file, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (const std::string& raw : file.lines) {
        const Line line = parseLine(raw);
        if (line.kind == Line::Section) {
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == Line::Entry && sameName(line.name, key)) {
            std::string_view v = line.value;
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
                v = v.substr(1, v.size() - 2);
            }
            return std::string(v);
        }
    }
    return std::nullopt;
}

int leadingNumber(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) break;  // saturates below
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

std::string joined(std::string_view a, std::string_view b, std::string_view c, std::string_view end) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size() + end.size());
    out.append(a).append(b).append(c).append(end);
    return out;
}

bool breaksStructure(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

void setValue(ProfileFile& file, std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyText(trim(key));
    std::optional<size_t> sectionAt;
    size_t lastContent = 0;  // last non-blank line of the section found
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const Line line = parseLine(file.lines[i]);
        if (line.kind == Line::Section) {
            if (sectionAt) break;
            if (sameName(line.name, section)) sectionAt = lastContent = i;
        } else if (sectionAt) {
            if (line.kind == Line::Entry && sameName(line.name, keyText)) {
                file.lines[i] = joined(line.name, "=", value, endOf(file, &file.lines[i]));
                return;
            }
            if (!trim(file.lines[i]).empty()) lastContent = i;
        }
    }
    const std::string entry = joined(keyText, "=", value, endOf(file, nullptr));
    if (sectionAt) {
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), entry);
        return;
    }
    if (!file.lines.empty() && !trim(file.lines.back()).empty()) file.lines.emplace_back(file.cr);
    file.lines.push_back(joined("[", section, "]", endOf(file, nullptr)));
    file.lines.push_back(entry);
}

fs::path defaultFolder() { return userConfigFolder(); }

}  // namespace

int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view fileName) {
    const fs::path path = resolve(fileName);
    std::lock_guard lock(profileState().mutex);
    const std::optional<ProfileFile> file = load(path);
    if (!file) return defaultValue;
    const std::optional<std::string> value = findValue(*file, section, trim(key));
    if (!value || value->empty()) return defaultValue;
    return leadingNumber(*value);
}

bool writePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view fileName) {
    if (breaksStructure(section) || breaksStructure(key) || breaksStructure(value)) return false;
    if (trim(key).empty() || key.find('=') != std::string_view::npos) return false;
    const fs::path path = resolve(fileName);
    std::lock_guard lock(profileState().mutex);
    std::error_code ec;
    ProfileFile file;
    if (fs::exists(path, ec)) {
        std::optional<ProfileFile> loaded = load(path);
        if (!loaded) return false;  // there but unreadable: never replace what we cannot read
        file = std::move(*loaded);
    }
    setValue(file, section, key, value);
    return save(path, file);
}

void setProfileFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(profileState().mutex);
    if (folder.empty()) {
        profileState().folder.reset();
    } else {
        profileState().folder = folder;
    }
}

std::filesystem::path profileFolder() {
    {
        std::lock_guard lock(profileState().mutex);
        if (profileState().folder) return *profileState().folder;
    }
    return defaultFolder();
}

}  // namespace os
