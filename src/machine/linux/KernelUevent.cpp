/*
 * Splits a netlink message at its first NUL into the header and the KEY=VALUE fields. The event is
 * kept only when its ACTION and DEVPATH fields repeat the two halves of the header.
 */
#include "machine/linux/KernelUevent.h"

#include <string_view>

namespace machine::linuxhost {

std::optional<Uevent> parseKernelUevent(std::span<const char> message) {
    const std::string_view all(message.data(), message.size());
    const size_t headerEnd = all.find('\0');
    const std::string_view header = all.substr(0, headerEnd);
    const size_t at = header.find('@');
    // The header needs text before '@' and a path starting with '/' after it: "add@/devices/x"
    // passes, and a header without '@' fails.
    if (at == std::string_view::npos || at == 0 || header.size() <= at + 1 ||
        header[at + 1] != '/')
        return std::nullopt;
    Uevent event;
    // Each pass steps over the NUL at from and reads up to the next NUL or to the end. Fields
    // without '=' or with an empty key are skipped, and emplace keeps the first value of a
    // repeated key.
    for (size_t from = headerEnd; from != std::string_view::npos && from < all.size();) {
        ++from;
        const size_t end = all.find('\0', from);
        const std::string_view field = all.substr(from, end - from);
        const size_t eq = field.find('=');
        if (eq != std::string_view::npos && eq != 0)
            event.fields.emplace(std::string(field.substr(0, eq)), std::string(field.substr(eq + 1)));
        from = end;
    }
    auto take = [&event](const char* key) {
        const auto it = event.fields.find(key);
        return it == event.fields.end() ? std::string() : it->second;
    };
    event.action = take("ACTION");
    event.devpath = take("DEVPATH");
    // The header is what the kernel always sends; the fields must agree with it.
    if (event.action != header.substr(0, at) || event.devpath != header.substr(at + 1))
        return std::nullopt;
    event.subsystem = take("SUBSYSTEM");
    event.devtype = take("DEVTYPE");
    event.devname = take("DEVNAME");
    return event;
}

}  // namespace machine::linuxhost
