/*
 * Makes a unique folder under the temporary directory with mkdtemp, and removes it with its
 * contents on destruction.
 */
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <system_error>

namespace zdtest {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zd-test-XXXXXX").string();
    // If mkdtemp fails, path_ stays empty and nothing is removed later.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zdtest
