// The engine-level options on the request the job built: each changes its own field, and options
// left alone change nothing, so the job's plain and bootable requests stand as built.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FormatCommand.h"
#include "bootutility/job/BootableFormatRequest.h"
#include "sdk/format/FormatRequest.h"

namespace dkformat {
namespace {

struct RequestCase {
    const char* what;
    std::function<void(ToolOptions&)> change;
    std::function<bool(const sdk::FormatRequest&)> holds;
};

// The plain request as the job builds it.
void plainRequest(sdk::FormatRequest& r) {
    r.SetActivePartition(0);
    r.SetLabel("DATAKITE");
}

TEST(AdjustRequest, OptionsChangeTheirFieldsOnly) {
    const RequestCase cases[] = {
        {"no option", [](ToolOptions&) {},
         [](const sdk::FormatRequest& r) {
             return r.GetActivePartition() == 0 && r.GetReuseLayout() == 1 &&
                    r.GetWriteLabelEntry() == 1 && !r.HasCustomGeometry() &&
                    !r.HasCustomBootSector() &&
                    std::memcmp(r.GetLabel(), "DATAKITE\0\0\0", 11) == 0;
         }},
        {"no label entry", [](ToolOptions& o) { o.writeLabelEntry = false; },
         [](const sdk::FormatRequest& r) {
             return r.GetWriteLabelEntry() == 0 && r.GetLabel()[0] == 'D';
         }},
        {"active, no reuse",
         [](ToolOptions& o) {
             o.activePartition = true;
             o.reuseLayout = false;
         },
         [](const sdk::FormatRequest& r) {
             return r.GetActivePartition() == 1 && r.GetReuseLayout() == 0;
         }},
        {"custom geometry", [](ToolOptions& o) { o.customGeometry = CustomGeometry{6, 32}; },
         [](const sdk::FormatRequest& r) {
             uint8_t heads = 0;
             uint16_t sectors = 0;
             r.GetGeometry(heads, sectors);
             return r.HasCustomGeometry() == 1 && heads == 6 && sectors == 32;
         }},
    };
    for (const RequestCase& c : cases) {
        ToolOptions options;
        c.change(options);
        sdk::FormatRequest request;
        plainRequest(request);
        AdjustRequest(options, nullptr, request);
        EXPECT_TRUE(c.holds(request)) << c.what;
    }
}

// A supplied boot sector takes the place of the start-up disk's; the hook stays the job's.
TEST(AdjustRequest, ABootSectorReplacesTheStartupDisksRecord) {
    const uint8_t startup[512] = {0xEB, 0x3C, 0x90, 'Q'};
    const uint8_t boot[512] = {0xEB, 0x3C, 0x90, 'B'};
    bootutility::job::CBootableFormatRequest request(262141ull * 512);
    request.SetBootSector(startup);
    AdjustRequest(ToolOptions{}, boot, request);
    EXPECT_EQ(std::memcmp(request.GetCustomBootSector(), boot, 512), 0);
    uint8_t mbr[512] = {};
    request.AdjustLayout(mbr, nullptr);
    EXPECT_EQ(mbr[0x1C2], 6);
}

}  // namespace
}  // namespace dkformat
