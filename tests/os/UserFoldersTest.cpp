// The user's folders follow the XDG base directory rules: an absolute XDG value wins, a relative
// one is ignored in favour of the home folder.
#include <gtest/gtest.h>


#include "common/ScopedEnv.h"
#include "os/PrivateSpace.h"
#include "os/UserFolders.h"

namespace {

namespace fs = std::filesystem;

using zdtest::ScopedEnv;

TEST(UserFoldersTest, XdgValuesWhenAbsoluteElseTheHomeFolder) {
    struct Case {
        const char* xdg;
        fs::path cache;
    };
    const Case cases[] = {
        {"/var/tmp/zd-cache", "/var/tmp/zd-cache"},
        {"relative/cache", "/home/zd-user/.cache"},
        {"", "/home/zd-user/.cache"},
        {nullptr, "/home/zd-user/.cache"},
    };
    ScopedEnv home("HOME", "/home/zd-user");
    ScopedEnv noSpace("ZD_PRIVATE_SPACE", nullptr);  // as a person starts the program
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(os::userCacheFolder(), c.cache) << (c.xdg ? c.xdg : "(unset)");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(os::userConfigFolder(), fs::path("/home/zd-user/.config"));
}

}  // namespace

// Inside a private space the folders are the space's, whatever XDG says; a value that is not an
// absolute folder is no space.
TEST(UserFoldersTest, APrivateSpaceHasFoldersOfItsOwn) {
    ScopedEnv xdg("XDG_CACHE_HOME", "/var/tmp/zd-cache");
    {
        ScopedEnv space("ZD_PRIVATE_SPACE", "/tmp/zd-space");
        EXPECT_EQ(os::privateSpace(), fs::path("/tmp/zd-space"));
        EXPECT_EQ(os::userCacheFolder(), fs::path("/tmp/zd-space/cache"));
        EXPECT_EQ(os::userConfigFolder(), fs::path("/tmp/zd-space/config"));
    }
    ScopedEnv relative("ZD_PRIVATE_SPACE", "zd-space");
    EXPECT_EQ(os::privateSpace(), std::nullopt);
    EXPECT_EQ(os::userCacheFolder(), fs::path("/var/tmp/zd-cache"));
}
