/*
 * Reads a file's version resource through the machine's file-version service into a
 * SHVersionRecord. Read needs both fixed version quadruples. It then copies five texts for
 * language 0409 and code page 04B0, each cut to kMaxText bytes at a UTF-8 character boundary, and
 * writes the record only when it succeeds. GetProductVersionText formats the product quadruple as
 * dotted decimals and turns any exception into a debug line and an empty result.
 */
#include "desklib/SHVersionInfo.h"

#include <exception>

#include "machine/Machine.h"
#include "toollib/UTDebug.h"

namespace desklib {
namespace {

constexpr const char* kSource = "src/desklib/SHVersionInfo.cpp";
constexpr uint16_t kLanguage = 0x0409;
constexpr uint16_t kCodePage = 0x04B0;

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(blanks);
    // A path made only of blanks becomes empty.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// At most max bytes of a UTF-8 text, never ending inside a character.
std::string cut(std::string s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

std::string quad(const std::array<uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace

bool SHVersionInfo::Read(const std::string& path, SHVersionRecord& record) {
    const std::string file = trimmed(path);
    machine::FileVersions& files = machine::current().fileVersions();
    // An empty name skips the canOpen check and goes straight to read.
    if (!file.empty() && !files.canOpen(file)) return false;
    const auto resource = files.read(file);
    if (!resource || !resource->fileVersion || !resource->productVersion) return false;
    SHVersionRecord out;
    out.fileVersion = *resource->fileVersion;
    out.productVersion = *resource->productVersion;
    const std::pair<const char*, std::string*> texts[] = {
        {"ProductVersion", &out.productVersionText}, {"FileVersion", &out.fileVersionText},
        {"CompanyName", &out.companyName},           {"OriginalFilename", &out.originalFilename},
        {"ProductName", &out.productName}};
    for (const auto& [key, field] : texts) {
        const auto value = resource->find(kLanguage, kCodePage, key);
        // A text missing from the record leaves its field empty.
        if (value) *field = cut(*value, kMaxText);
    }
    // The caller's record is touched only here, after every check has passed.
    record = std::move(out);
    return true;
}

std::string SHVersionInfo::GetProductVersionText(const std::string& path) {
    try {
        SHVersionRecord record;
        if (!Read(path, record)) return {};
        return quad(record.productVersion);
    } catch (const std::exception&) {
        toollib::UTDebugLine(kSource, __LINE__, "CException");
    } catch (...) {
        toollib::UTDebugLine(kSource, __LINE__, "Exception ...");
    }
    return {};
}

}  // namespace desklib
