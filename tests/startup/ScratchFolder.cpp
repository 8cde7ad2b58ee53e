/*
 * Makes a unique temp folder with mkdtemp and deletes it recursively on destruction; on failure
 * the path stays empty and nothing is removed.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <string>

namespace startup_test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zd-startup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace startup_test
