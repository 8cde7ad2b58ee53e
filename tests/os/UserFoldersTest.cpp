// The user's folders follow the XDG base directory rules: an absolute XDG value wins, a relative
// one is ignored in favour of the home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "os/UserFolders.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old;
        set(name, value);
    }
    ~ScopedEnv() {
        set(name_, saved_ ? saved_->c_str() : nullptr);
    }

private:
    static void set(const char* name, const char* value) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    const char* name_;
    std::optional<std::string> saved_;
};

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
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(os::userCacheFolder(), c.cache) << (c.xdg ? c.xdg : "(unset)");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(os::userConfigFolder(), fs::path("/home/zd-user/.config"));
}

}  // namespace
