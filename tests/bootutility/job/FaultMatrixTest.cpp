// What a format does when things go wrong on the way: the key pulled out at each step, a write
// refused in each region of the layout, a key that never comes back, a second Datakite, another
// maker's stick at the key's letter. One row per case. Each run ends with one final report, never
// done; no device but the accepted key receives a write (sector, file or label); and the same job
// formats a new key afterwards, which fsck.fat accepts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FaultBench.h"
#include "KeyImage.h"
#include "bootutility/job/FormatReportTexts.h"
#include "machine/sim/key/ScsiTypes.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "toollib/LangString.h"

namespace jobtest {
namespace {

using namespace bootutility::job;

struct Row {
    const char* name;
    bool bootable;
    // Sets the fault up on the bench before the run.
    std::function<void(class FaultMatrix&)> fault;
    uint32_t code;  // the FormatErrorCode the run ends with
};

class FaultMatrix : public FaultBench, public ::testing::WithParamInterface<Row> {
public:
    // The key pulled once this request has gone through.
    void pullAfter(std::function<bool(const IoRequestRecord&)> when) {
        at(std::move(when), [this] { pull(); });
    }
    // The key pulled once this request has gone through, and another maker's stick at its
    // letter at once.
    void pullAndReplaceAfter(std::function<bool(const IoRequestRecord&)> when) {
        at(std::move(when), [this] {
            pull();
            stick = pc.plug(foreignStick(), kLetter, /*interface=*/false);
        });
    }
    // The key stops answering during the write that covers lba (half of it written), and the
    // system notices.
    void vanishAtWrite(uint32_t lba) {
        key->goAwayDuringWriteTo(lba);
        pullWhenGone();
    }

    // Another maker's stick, formatted, on an image file of its own.
    std::shared_ptr<SimKey> foreignStick() {
        KeySettings settings = machine::sim::SimPlugBoard::foreignStickSettings();
        settings.sectorCount = kSectors;
        auto k = zdtest::SimPc::key(settings, true, imageOf(kStickSerial));
        stickBefore = imageBytes(kStickSerial);
        return k;
    }

    static constexpr const char* kStickSerial = "000000000000A1B2";
    PluggedDevice stick;  // another maker's stick
    std::string stickBefore;
};

// A request that wrote the named file or set its status ("QORBIO.COM").
std::function<bool(const IoRequestRecord&)> fileWritten(const std::string& name) {
    return [name](const IoRequestRecord& r) {
        return r.wrote() && r.kind == IoRequestRecord::Kind::FileWrite &&
               r.path.ends_with("\\" + name);
    };
}
std::function<bool(const IoRequestRecord&)> statusSet(const std::string& name) {
    return [name](const IoRequestRecord& r) {
        return r.wrote() && r.kind == IoRequestRecord::Kind::FileStatus &&
               r.path.ends_with("\\" + name);
    };
}
// The nth write that covers lba.
std::function<bool(const IoRequestRecord&)> nthWriteTo(uint32_t lba, int nth) {
    auto seen = std::make_shared<int>(0);
    return [lba, nth, seen](const IoRequestRecord& r) {
        return writesSector(r, lba) && ++*seen == nth;
    };
}

const Regions kAt = FaultBench::regions();
constexpr uint32_t kDay = 24u * 3600 * 1000;

// The plain run writes the root directory's first sector twice: zeros, then the label entry.
const Row kRows[] = {
    {"PulledBeforeTheMbr", false, [](FaultMatrix& m) { m.vanishAtWrite(kAt.mbr); },
     kFormatErrorGeneral},
    {"PulledWithinTheFats", false, [](FaultMatrix& m) { m.vanishAtWrite(kAt.fat1 + 1); },
     kFormatErrorGeneral},
    {"PulledWithinTheRootDirectory", false, [](FaultMatrix& m) { m.vanishAtWrite(kAt.root); },
     kFormatErrorGeneral},
    {"PulledBetweenTheEngineAndFormatDone", false,
     [](FaultMatrix& m) { m.pullAfter(nthWriteTo(kAt.root, 2)); }, kFormatErrorGeneral},
    {"PulledBetweenTheEngineAndFormatDoneBootable", true,
     [](FaultMatrix& m) { m.pullAfter(nthWriteTo(kAt.root, 1)); }, kFormatErrorGeneral},
    {"PulledDuringTheSystemFiles", true,
     [](FaultMatrix& m) { m.pullAfter(fileWritten("QORBIO.COM")); }, kFormatErrorGeneral},
    {"PulledDuringTheLabel", true,
     [](FaultMatrix& m) { m.pullAfter(statusSet("COMMAND.COM")); }, kFormatErrorGeneral},
    {"PulledBeforeThePlainLabel", false,
     [](FaultMatrix& m) { m.pullAfter(nthWriteTo(kAt.root, 2)); }, kFormatErrorGeneral},
    {"WriteFailsAtTheMbr", false, [](FaultMatrix& m) { m.key->failWritesAt(kAt.mbr); },
     kFormatErrorGeneral},
    {"WriteFailsAtTheBootSector", false,
     [](FaultMatrix& m) { m.key->failWritesAt(kAt.bootSector); }, kFormatErrorGeneral},
    {"WriteFailsInFat1", false, [](FaultMatrix& m) { m.key->failWritesAt(kAt.fat1 + 2); },
     kFormatErrorGeneral},
    {"WriteFailsInFat2", false, [](FaultMatrix& m) { m.key->failWritesAt(kAt.fat2 + 2); },
     kFormatErrorGeneral},
    {"WriteFailsInTheRootDirectory", false,
     [](FaultMatrix& m) { m.key->failWritesAt(kAt.root + 5); }, kFormatErrorGeneral},
    {"WriteFailsInTheSystemFiles", true, [](FaultMatrix& m) { m.key->failWritesAt(kAt.data); },
     kFormatErrorGeneral},
    {"NeverReadyAgainPlain", false,
     [](FaultMatrix& m) { m.at(nthWriteTo(kAt.root, 2), [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    {"NeverReadyAgainBootable", true,
     [](FaultMatrix& m) { m.at(nthWriteTo(kAt.root, 1), [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    // Another maker's stick at the key's letter right after the key is pulled. The SDK may keep
    // the pulled key connected (the system announces no removal of a letter that answers
    // again, and a key found by its drive before the program listened has no interface whose
    // removal would tell): the job asks the drive itself before each write step.
    {"ForeignStickTakesTheLetterBeforeTheSystemFiles", true,
     [](FaultMatrix& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.root, 1)); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterDuringTheSystemFiles", true,
     [](FaultMatrix& m) { m.pullAndReplaceAfter(fileWritten("QORBIO.COM")); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterBeforeTheLabel", false,
     [](FaultMatrix& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.root, 2)); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterWithinTheFats", false,
     [](FaultMatrix& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.fat2, 1)); },
     kFormatErrorGeneral},
};


std::string textOf(uint32_t code) {
    std::string text;
    EXPECT_TRUE(toollib::LoadLangString(text, TextOfFormatError(code).text, 1033));
    return text;
}

TEST_P(FaultMatrix, EndsWithOneErrorWritesOnlyTheKeyAndLeavesTheJobUsable) {
    const Row& row = GetParam();
    key = makeKey("DK00000000000001");
    first = plug(key);
    ASSERT_TRUE(acceptKey());
    const uint32_t keyId = first.storageId;
    row.fault(*this);

    const auto finals = run(row.bootable);
    ASSERT_EQ(finals.size(), 1u) << "one outcome";
    EXPECT_EQ(finals[0], (Posted{kReportError, row.code, 0, 0}))
        << "ends with: " << textOf(finals[0].wParam);
    for (uint32_t written : writtenDevices()) EXPECT_EQ(written, keyId) << "only the key is written";
    if (stick.key) {
        EXPECT_TRUE(imageBytes(kStickSerial) == stickBefore) << "the other stick changed";
        for (const auto& command : stick.key->commandLog())
            EXPECT_NE(command.opcode(), machine::sim::scsi::kWrite10) << "the other stick";
    }

    // The program goes on: a new key at the same letter formats with the same job.
    if (stick.storageId != 0) pc.unplug(stick);
    pullAndWait();
    key = makeKey("DK00000000000002");
    first = plug(key);
    ASSERT_TRUE(acceptKey());
    ASSERT_EQ(arrival->Key().Record()->Serial(), "DK00000000000002");
    const auto again = run(row.bootable, "AGAIN");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], (Posted{kReportDone, 0, 0, 0}));
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_TRUE(KeyImage(imageOf("DK00000000000002")).fsckAccepts("AGAIN"));
}

// A second Datakite plugged in while the format runs. The job finishes the key it began (stopped
// half way, the key would be left broken) and writes nothing to the second key; what the user
// hears is the window's business (the one-Datakite message, FormatTest.cpp).
TEST_F(FaultBench, ASecondDatakiteDuringTheFormatIsNeverWritten) {
    key = makeKey("DK00000000000001");
    first = plug(key);
    ASSERT_TRUE(acceptKey());
    const uint32_t keyId = first.storageId;
    const auto secondKey = makeKey("DK00000000000002");
    const std::string secondBefore = imageBytes("DK00000000000002");
    PluggedDevice second;
    at([](const IoRequestRecord& r) { return writesSector(r, regions().fat2); },
       [&] { second = plug(secondKey, 'F'); });
    const auto finals = run(true);
    ASSERT_NE(second.storageId, 0u) << "plugged during the run";
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], (Posted{kReportDone, 0, 0, 0}));
    for (uint32_t written : writtenDevices()) EXPECT_EQ(written, keyId);
    EXPECT_TRUE(imageBytes("DK00000000000002") == secondBefore) << "the second key changed";
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_TRUE(KeyImage(imageOf("DK00000000000001")).fsckAccepts("FAULTS"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jobtest
