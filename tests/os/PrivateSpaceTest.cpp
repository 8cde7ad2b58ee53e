// A test lives in a private space, and so does every program it starts: their cross-process
// names and folders are the test's, never a person's running copy's.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>

#include "common/ScopedEnv.h"
#include "os/NamedMutex.h"
#include "os/PrivateSpace.h"
#include "os/UserFolders.h"

namespace {

namespace fs = std::filesystem;

// What this test program says of its space when started as a plain program by the test.
std::string spaceOfAStartedProgram() {
    // The command runs this same test binary, found through /proc/self/exe, with the flag that
    // makes it print its space and exit. It inherits the test's environment as it is at the moment
    // of the call.
    const std::string command = fs::read_symlink("/proc/self/exe").string() + " --zd-show-space";
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed start returns a text with no line end, so it can never equal what spaceHere()
    // gives, and the comparing test fails.
    if (pipe == nullptr) return "(not started)";
    std::string out;
    // fgets stops at a line end or after 255 bytes, so the loop appends piece by piece until end
    // of stream and the whole output is rebuilt, however long its lines are.
    std::array<char, 256> chunk{};
    while (::fgets(chunk.data(), chunk.size(), pipe) != nullptr) out += chunk.data();
    ::pclose(pipe);
    return out;
}

// Gives three lines: the object namespace, the config folder and the cache folder, each ending in
// "\n". A started program's whole output is compared with this text, so it must print the same
// three lines in the same order.
std::string spaceHere() {
    return os::objectNamespace() + "\n" + os::userConfigFolder().string() + "\n" +
           os::userCacheFolder().string() + "\n";
}

TEST(PrivateSpaceTest, AProgramTheTestStartsSharesItsSpace) {
    ASSERT_TRUE(os::privateSpace().has_value()) << "the test main enters one";
    // The namespace in use has to be the one derived from the space's folder, not the person's.
    EXPECT_EQ(os::objectNamespace(), os::privateSpaceNamespace(*os::privateSpace()));
    EXPECT_EQ(os::userCacheFolder(), *os::privateSpace() / "cache");
    EXPECT_EQ(spaceOfAStartedProgram(), spaceHere());
}

TEST(PrivateSpaceTest, AProgramStartedOutsideAnySpaceHasThePersonsNames) {
    // This is taken before the environment changes, while the child still inherits the test's
    // space.
    const std::string inSpace = spaceOfAStartedProgram();
    zdtest::ScopedEnv noSpace("ZD_PRIVATE_SPACE", nullptr);
    zdtest::ScopedEnv cache("XDG_CACHE_HOME", "/var/tmp/zd-person-cache");
    const std::string outside = spaceOfAStartedProgram();
    EXPECT_NE(outside, inSpace);
    // The first line is the namespace. Outside a space it is "u" followed by the numeric user id.
    EXPECT_EQ(outside.substr(0, outside.find('\n')), "u" + std::to_string(::getuid()));
    // The trailing "\n" makes this match the whole cache line, not just a line that starts with
    // this folder.
    EXPECT_NE(outside.find("/var/tmp/zd-person-cache\n"), std::string::npos) << outside;
}

TEST(PrivateSpaceTest, TwoSpacesNeverShareANamedMutex) {
    // The namespace is process-wide, so it is saved here and restored right after the second open.
    // That keeps the rest of the program out of the other run's namespace.
    const std::string saved = os::objectNamespace();
    auto mine = os::NamedMutex::open("TSN_SDK_HID_MUTEX_0123456789ABCDEF");
    // With a zero timeout the wait returns at once, and this thread now holds the mutex in the
    // test's own namespace.
    ASSERT_EQ(mine->wait(0), os::WaitResult::Acquired);
    os::setObjectNamespace(os::privateSpaceNamespace("/tmp/zd-another-run"));
    auto theirs = os::NamedMutex::open("TSN_SDK_HID_MUTEX_0123456789ABCDEF");
    os::setObjectNamespace(saved);
    ASSERT_TRUE(theirs);
    os::WaitResult other = os::WaitResult::Failed;
    // The wait runs on another thread, so a success cannot come from the owning thread simply
    // taking its own mutex again. The mutex is released there so it is not left held. The thread
    // is joined before other is read, and other starts as Failed so a wait that never ran counts
    // as failure.
    std::thread([&] {
        other = theirs->wait(0);
        if (other == os::WaitResult::Acquired) theirs->release();
    }).join();
    EXPECT_EQ(other, os::WaitResult::Acquired) << "another run's key mutex is its own";
    mine->release();
}

}  // namespace
