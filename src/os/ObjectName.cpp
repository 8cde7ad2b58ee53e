#include "os/ObjectName.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "os/NamedMutex.h"
#include "os/PrivateSpace.h"

namespace os {
namespace {

// One namespace per user, unless the process lives in a private space.
std::string defaultNamespace() {
    if (const auto space = privateSpace()) return privateSpaceNamespace(*space);
    return std::string(1, 'u').append(std::to_string(::getuid()));
}

struct NamespaceState {
    std::mutex mutex;
    std::string ns = defaultNamespace();
};

NamespaceState& nsState() {
    static NamespaceState* s = new NamespaceState;  // never destroyed: used at exit
    return *s;
}

// Letters, digits, '-' and '_' stand for themselves; every other byte (the '%' and the '.'
// that separates namespace from name included) becomes %XX, so the mapping is one to one.
void appendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

uint64_t fnv1a(std::string_view text, uint64_t seed) {
    uint64_t h = seed;
    for (const char ch : text) {
        h ^= static_cast<unsigned char>(ch);
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace

void setObjectNamespace(const std::string& ns) {
    NamespaceState& s = nsState();
    std::lock_guard lock(s.mutex);
    s.ns = ns;
}

std::string objectNamespace() {
    NamespaceState& s = nsState();
    std::lock_guard lock(s.mutex);
    return s.ns;
}

std::string systemObjectName(std::string_view prefix, std::string_view name, size_t maxLength) {
    const std::string ns = objectNamespace();
    std::string out(prefix);
    appendEscaped(out, ns);
    out += '.';
    appendEscaped(out, name);
    if (out.size() <= maxLength) return out;

    // Too long: keep a readable head and add a 128-bit digest of the full identity.
    std::string full = ns;
    full += '\0';
    full.append(name);
    char digest[40];
    std::snprintf(digest, sizeof digest, "~%016llx%016llx",
                  static_cast<unsigned long long>(fnv1a(full, 0xCBF29CE484222325ull)),
                  static_cast<unsigned long long>(fnv1a(full, 0x84222325CBF29CE4ull)));
    const size_t digestLength = std::char_traits<char>::length(digest);
    const size_t keep = maxLength > digestLength ? maxLength - digestLength : 0;
    out.resize(std::min(keep, out.size()));
    out += digest;
    return out;
}

}  // namespace os
