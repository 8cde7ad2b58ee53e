#pragma once
// The key's drives as the job uses them, and the check that the program does not run from one
// of them.
#include <string>

#include "sdk/core/DeviceHandle.h"

namespace bootutility::job {

// The key's root texts back to back ("E:\F:\"), as GetDriveLetters gives them; empty when the
// key has no drive.
std::string KeyRoots(const sdk::DeviceHandle& key);
// The first root of such a text ("E:\"): the volume the format writes. Empty when there is none.
std::string FirstRoot(const std::string& roots);

// The root of the drive the program was started from ("C:\"), from its command line: the first
// word without its surrounding quotes, cut after its first backslash. A program named without a
// drive ("zd.exe", "\tools\zd.exe") runs from the drive of currentDirectory; one on a network
// share ("\\server\share\zd.exe") from no drive.
std::string ProgramRoot(const std::string& commandLine, const std::string& currentDirectory);
// Whether programRoot is one of keyRoots. Drive letters compare without regard to case: "e:\"
// is the key's drive as much as "E:\" is.
bool RunsFromKey(const std::string& programRoot, const std::string& keyRoots);

}  // namespace bootutility::job
