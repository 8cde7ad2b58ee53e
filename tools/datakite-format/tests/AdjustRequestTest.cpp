// The FormatRequest the tool hands the SDK: the application's plain format (partition inactive,
// label set) and each option's change to it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FormatCommand.h"
#include "sdk/format/FormatRequest.h"

namespace dkformat {
namespace {

// One table row: a name printed when its check fails, an edit to default ToolOptions, and a
// predicate the filled request must satisfy.
struct RequestCase {
    const char* what;
    std::function<void(ToolOptions&)> change;
    std::function<bool(const sdk::FormatRequest&)> holds;
};

TEST(FillRequest, OptionsBecomeRequestFields) {
    // Only the first four bytes are set and the rest stay zero; the comparison below covers all
    // 512, so the zero tail must arrive too.
    const uint8_t boot[512] = {0xEB, 0x3C, 0x90, 'B'};
    // The second row requires that an empty label clears the label-entry flag, even though
    // writeLabelEntry defaults to true.
    const RequestCase cases[] = {
        {"plain format", [](ToolOptions& o) { o.label = "DATAKITE"; },
         [](const sdk::FormatRequest& r) {
             // The label is expected zero-padded to 11 bytes, not blank-padded.
             return r.GetActivePartition() == 0 && r.GetReuseLayout() == 1 &&
                    r.GetWriteLabelEntry() == 1 && !r.HasCustomGeometry() &&
                    !r.HasCustomBootSector() && !r.HasCustomMbr() &&
                    std::memcmp(r.GetLabel(), "DATAKITE\0\0\0", 11) == 0;
         }},
        {"no label, no entry", [](ToolOptions&) {},
         [](const sdk::FormatRequest& r) { return r.GetWriteLabelEntry() == 0 && r.GetLabel()[0] == 0; }},
        {"no label entry", [](ToolOptions& o) { o.label = "A"; o.writeLabelEntry = false; },
         [](const sdk::FormatRequest& r) { return r.GetWriteLabelEntry() == 0 && r.GetLabel()[0] == 'A'; }},
        {"active, no reuse", [](ToolOptions& o) { o.activePartition = true; o.reuseLayout = false; },
         [](const sdk::FormatRequest& r) { return r.GetActivePartition() == 1 && r.GetReuseLayout() == 0; }},
        {"custom geometry", [](ToolOptions& o) { o.customGeometry = CustomGeometry{6, 32}; },
         [](const sdk::FormatRequest& r) {
             uint8_t heads = 0;
             uint16_t sectors = 0;
             r.GetGeometry(heads, sectors);
             return r.HasCustomGeometry() == 1 && heads == 6 && sectors == 32;
         }},
    };
    // Each row starts from fresh defaults, so only its own edit differs, and it passes nullptr so
    // that no custom boot sector is set.
    for (const RequestCase& c : cases) {
        ToolOptions options;
        c.change(options);
        sdk::FormatRequest request;
        FillRequest(options, nullptr, request);
        EXPECT_TRUE(c.holds(request)) << c.what;
    }
    // A separate request checks that a given boot sector pointer turns on the custom boot sector
    // with the same 512 bytes.
    sdk::FormatRequest request;
    FillRequest(ToolOptions{}, boot, request);
    EXPECT_EQ(request.HasCustomBootSector(), 1);
    EXPECT_EQ(std::memcmp(request.GetCustomBootSector(), boot, 512), 0);
}

}  // namespace
}  // namespace dkformat
