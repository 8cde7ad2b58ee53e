// RunFormat: the request check, the finishing of the key and what the sink hears.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/RunFormat.h"

namespace {

using fmt_test::FakeKey;
using fmt_test::RecordingSink;

// An SdkRequest constructed with 2 and an empty layout hook; the test below expects RunFormat to
// refuse it with 39.
struct OtherRequest : sdk::SdkRequest {
    OtherRequest() : SdkRequest(2) {}
    void AdjustLayout(uint8_t*, uint8_t*) override {}
};

// Claims to be a format request without being one.
struct ImpostorRequest : sdk::SdkRequest {
    // Constructed with 1, yet the test expects it refused like the others, so passing 1 alone does
    // not get a request treated as a format request.
    ImpostorRequest() : SdkRequest(1) {}
    void AdjustLayout(uint8_t*, uint8_t*) override {}
};

// The text every failing case expects OnError to receive, whatever the code: 39 for a refused
// request, 3 from a failed finish, 17 from a failed write.
constexpr const char* kErrorText = "error while trying to write to disk";

TEST(RunFormat, AnythingButAFormatRequestIs39AndTouchesNothing) {
    OtherRequest other;
    ImpostorRequest impostor;
    // Each of the three requests, including a null pointer, gets a fresh key and sink, so the
    // checks below see only that one call: no request reached the key, the finisher never ran, and
    // exactly one error and no success reached the sink.
    for (sdk::SdkRequest* request : {static_cast<sdk::SdkRequest*>(&other),
                                     static_cast<sdk::SdkRequest*>(&impostor),
                                     static_cast<sdk::SdkRequest*>(nullptr)}) {
        FakeKey key(250000);
        RecordingSink sink;
        int finished = 0;
        // The finisher counts its calls and returns 0 through the comma operator.
        EXPECT_EQ(sdk::RunFormat(key, fmt_test::kHandle, request, &sink,
                                 [&](machine::Handle) { return ++finished, 0u; }),
                  39u);
        EXPECT_TRUE(key.requests.empty());
        EXPECT_EQ(finished, 0);
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_EQ(sink.errors[0].first, 39u);
        EXPECT_EQ(sink.errors[0].second, kErrorText);
        EXPECT_EQ(sink.successes, 0);
    }
}

TEST(RunFormat, SuccessFinishesTheKeyThenTellsTheSink) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key(250000);
    RecordingSink sink;
    sdk::FormatRequest request = fmt_test::FreshRequest();
    std::vector<machine::Handle> finished;
    size_t writesBeforeFinish = 0;
    EXPECT_EQ(sdk::RunFormat(key, fmt_test::kHandle, &request, &sink,
                             [&](machine::Handle h) {
                                 finished.push_back(h);
                                 writesBeforeFinish = key.writes().size();
                                 return 0u;
                             }),
              0u);
    EXPECT_EQ(finished, std::vector<machine::Handle>{fmt_test::kHandle});
    EXPECT_EQ(writesBeforeFinish, key.writes().size());
    EXPECT_EQ(sink.successes, 1);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_FALSE(sink.progress.empty());
}

TEST(RunFormat, FailedFinishIsAnError) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key(250000);
    RecordingSink sink;
    sdk::FormatRequest request = fmt_test::FreshRequest();
    // The finisher's failure code 3 becomes RunFormat's result and the one error the sink hears,
    // and no success is reported.
    EXPECT_EQ(sdk::RunFormat(key, fmt_test::kHandle, &request, &sink,
                             [](machine::Handle) { return 3u; }),
              3u);
    EXPECT_EQ(sink.successes, 0);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], (std::pair<uint32_t, std::string>{3, kErrorText}));
}

TEST(RunFormat, FailedWriteSkipsTheFinish) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key(250000);
    // Every Write request to the key fails, whatever its index; RunFormat then returns 17 and
    // never calls the finisher.
    key.fail = [](const fmt_test::KeyRequest& r, size_t) {
        return r.op == fmt_test::KeyRequest::Write;
    };
    RecordingSink sink;
    sdk::FormatRequest request = fmt_test::FreshRequest();
    int finished = 0;
    EXPECT_EQ(sdk::RunFormat(key, fmt_test::kHandle, &request, &sink,
                             [&](machine::Handle) { return ++finished, 0u; }),
              17u);
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], (std::pair<uint32_t, std::string>{17, kErrorText}));
}

// Each callback counts itself and then throws, OnSuccess with an int rather than a std::exception,
// so the tests see whether every kind of exception stays out of the format.
struct ThrowingSink : sdk::FormatSink {
    void OnProgress(int32_t) override { ++calls, throw std::runtime_error("progress"); }
    void OnSuccess() override { ++calls, throw 42; }
    void OnError(uint32_t, const char*) override { ++calls, throw std::runtime_error("error"); }
    int calls = 0;
};

TEST(RunFormat, ThrowingOrMissingSinkDoesNotStopTheFormat) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key(250000);
    ThrowingSink sink;
    sdk::FormatRequest request = fmt_test::FreshRequest();
    // An empty finisher is passed here and the format still returns 0.
    EXPECT_EQ(sdk::RunFormat(key, fmt_test::kHandle, &request, &sink, {}), 0u);
    EXPECT_EQ(sink.calls, 4) << "three progress increments and the success";

    FakeKey other(250000);
    // The same request, formatted with no sink, must write exactly what the throwing-sink run
    // wrote, so the sink has no effect on the key's contents.
    EXPECT_EQ(sdk::RunFormat(other, fmt_test::kHandle, &request, nullptr, {}), 0u);
    EXPECT_EQ(other.writes(), key.writes());
}

// With a null sink every call does nothing; with the throwing sink each call reaches it once,
// making three, and no exception leaves the notifier.
TEST(FormatSinkNotifier, SkipsANullSinkAndSwallowsExceptions) {
    const sdk::FormatSinkNotifier none(nullptr);
    none.OnProgress(5);
    none.OnSuccess();
    none.OnError(3, "x");
    ThrowingSink sink;
    const sdk::FormatSinkNotifier notifier(&sink);
    notifier.OnProgress(5);
    notifier.OnSuccess();
    notifier.OnError(3, "x");
    EXPECT_EQ(sink.calls, 3);
}

}  // namespace
