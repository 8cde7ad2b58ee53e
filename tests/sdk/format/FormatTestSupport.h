#pragma once
// Shared pieces of the format engine's tests: a sink that records what it hears, the check for the
// built-in record templates, and a format run on a fake key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FakeKey.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/format/FormatSink.h"

namespace fmt_test {

constexpr machine::Handle kHandle = 7;

struct RecordingSink : sdk::FormatSink {
    void OnProgress(int32_t percent) override { progress.push_back(percent); }
    void OnSuccess() override { ++successes; }
    void OnError(uint32_t code, const char* text) override { errors.emplace_back(code, text); }

    std::vector<int32_t> progress;
    int successes = 0;
    std::vector<std::pair<uint32_t, std::string>> errors;
};

// The templates are resources of the SDK's boot code; until they are part of the build the
// tests that write them cannot run.
bool TemplatesAvailable();
#define ZD_REQUIRE_TEMPLATES()                                                      \
    if (!::fmt_test::TemplatesAvailable())                                          \
    GTEST_SKIP() << "the built-in record templates (SDKBIN 1 and 2) are not built in"

// FatFormatter::Execute on kHandle.
uint32_t Format(FakeKey& key, sdk::FormatRequest& request, sdk::FormatSink* sink = nullptr);

// A request that ignores whatever is on the key.
sdk::FormatRequest FreshRequest();

uint16_t Get16(const Sector& s, size_t offset);
uint32_t Get32(const Sector& s, size_t offset);

}  // namespace fmt_test
