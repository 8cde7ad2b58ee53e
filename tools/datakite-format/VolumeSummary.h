#pragma once
// The new volume in a few words, for the result line, read straight from the key's storage
// (as the records are on it, whatever the request's hook changed).
#include <string>

namespace machine {
class KeyStorage;
}

namespace dkformat {

// "FAT16, 249937 sectors from sector 63, 8 sectors per cluster, label DATAKITE".
std::string DescribeVolume(machine::KeyStorage& storage);

}  // namespace dkformat
