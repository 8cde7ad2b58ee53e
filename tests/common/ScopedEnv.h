#pragma once
// Sets an environment variable for one scope (null: unsets it) and puts the old value back.
#include <cstdlib>
#include <optional>
#include <string>

namespace zdtest {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old;
        set(name, value);
    }
    ~ScopedEnv() { set(name_, saved_ ? saved_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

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

}  // namespace zdtest
