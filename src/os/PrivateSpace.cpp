#include "os/PrivateSpace.h"

#include <stdlib.h>

#include <cstdlib>

#include "os/NamedMutex.h"

namespace os {
namespace {

constexpr const char* kVariable = "ZD_PRIVATE_SPACE";

}  // namespace

void enterPrivateSpace(const std::filesystem::path& root) {
    // Its folders exist from the start, as a user's own folders do.
    std::error_code ignored;
    std::filesystem::create_directories(root / "config", ignored);
    std::filesystem::create_directories(root / "cache", ignored);
    ::setenv(kVariable, root.c_str(), 1);
    setObjectNamespace(privateSpaceNamespace(root));
}

std::optional<std::filesystem::path> privateSpace() {
    const char* root = std::getenv(kVariable);
    // Only an absolute folder counts: anything else in the variable is no space at all.
    if (root == nullptr || root[0] != '/') return std::nullopt;
    return std::filesystem::path(root);
}

std::string privateSpaceNamespace(const std::filesystem::path& root) {
    // The whole root names the space (the name escaping keeps it one to one).
    return "space:" + root.string();
}

}  // namespace os
