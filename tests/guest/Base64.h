#pragma once
// Base64 (RFC 4648), as busybox's base64 writes and reads it.
#include <optional>
#include <string>
#include <string_view>

namespace zdguest {

std::string base64Encode(std::string_view bytes);
// Line breaks and blanks are skipped; none for anything else that is not base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zdguest
