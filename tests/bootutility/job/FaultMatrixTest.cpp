// What a format does when things go wrong on the way: the key pulled out at each step, a write
// refused in each region of the layout, a key that never comes back, a second Datakite, another
// maker's stick at the key's letter. One row per case. Each run ends with one final report, never
// done; no device but the accepted key receives a write (sector, file or label); and the same job
// formats a new key afterwards, which fsck.fat accepts.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <tuple>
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
    std::function<void(class FaultRows&)> fault;
    uint32_t code;  // the FormatErrorCode the run ends with
};

class FaultRows : public FaultBench {
public:
    explicit FaultRows(MachineDescription family = Family::WinXP) : FaultBench(std::move(family)) {}
    // The row's run and everything checked after it.
    void checkRow(const Row& row);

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

class FaultMatrix : public FaultRows, public ::testing::WithParamInterface<Row> {};

class FaultsOnFamilies : public FaultRows,
                         public ::testing::WithParamInterface<std::tuple<Family, Row>> {
public:
    FaultsOnFamilies() : FaultRows(std::get<0>(GetParam())) {}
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

// The FormatDone vendor command, once the key took it.
bool formatDoneSent(const IoRequestRecord& r) {
    return r.succeeded && r.cdb.size() >= 3 && r.cdb[0] == 0xFF && r.cdb[1] == 0x43 &&
           r.cdb[2] == 0x00;
}

const Regions kAt = FaultBench::regions();
constexpr uint32_t kDay = 24u * 3600 * 1000;

// The plain run writes the root directory's first sector twice: zeros, then the label entry.
const Row kRows[] = {
    {"PulledBeforeTheMbr", false, [](FaultRows& m) { m.vanishAtWrite(kAt.mbr); },
     kFormatErrorGeneral},
    {"PulledWithinTheFats", false, [](FaultRows& m) { m.vanishAtWrite(kAt.fat1 + 1); },
     kFormatErrorGeneral},
    {"PulledWithinTheRootDirectory", false, [](FaultRows& m) { m.vanishAtWrite(kAt.root); },
     kFormatErrorGeneral},
    {"PulledBetweenTheEngineAndFormatDone", false,
     [](FaultRows& m) { m.pullAfter(nthWriteTo(kAt.root, 2)); }, kFormatErrorGeneral},
    {"PulledBetweenTheEngineAndFormatDoneBootable", true,
     [](FaultRows& m) { m.pullAfter(nthWriteTo(kAt.root, 1)); }, kFormatErrorGeneral},
    {"PulledDuringTheSystemFiles", true,
     [](FaultRows& m) { m.pullAfter(fileWritten("QORBIO.COM")); }, kFormatErrorGeneral},
    {"PulledDuringTheLabel", true,
     [](FaultRows& m) { m.pullAfter(statusSet("COMMAND.COM")); }, kFormatErrorGeneral},
    {"WriteFailsAtTheMbr", false, [](FaultRows& m) { m.key->failWritesAt(kAt.mbr); },
     kFormatErrorGeneral},
    {"WriteFailsAtTheBootSector", false,
     [](FaultRows& m) { m.key->failWritesAt(kAt.bootSector); }, kFormatErrorGeneral},
    {"WriteFailsInFat1", false, [](FaultRows& m) { m.key->failWritesAt(kAt.fat1 + 2); },
     kFormatErrorGeneral},
    {"WriteFailsInFat2", false, [](FaultRows& m) { m.key->failWritesAt(kAt.fat2 + 2); },
     kFormatErrorGeneral},
    {"WriteFailsInTheRootDirectory", false,
     [](FaultRows& m) { m.key->failWritesAt(kAt.root + 5); }, kFormatErrorGeneral},
    {"WriteFailsInTheSystemFiles", true, [](FaultRows& m) { m.key->failWritesAt(kAt.data); },
     kFormatErrorGeneral},
    {"NeverReadyAgainPlain", false,
     [](FaultRows& m) { m.at(nthWriteTo(kAt.root, 2), [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    {"NeverReadyAgainBootable", true,
     [](FaultRows& m) { m.at(nthWriteTo(kAt.root, 1), [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    // The key takes FormatDone and then never answers READY again: its volume cannot be
    // labelled or written, so the format did not end well.
    {"NeverReadyAfterFormatDonePlain", false,
     [](FaultRows& m) { m.at(formatDoneSent, [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    {"NeverReadyAfterFormatDoneBootable", true,
     [](FaultRows& m) { m.at(formatDoneSent, [&m] { m.key->makeNotReady(kDay); }); },
     kFormatErrorGeneral},
    // Another maker's stick at the key's letter right after the key is pulled. The SDK may keep
    // the pulled key connected (the system announces no removal of a letter that answers
    // again, and a key found by its drive before the program listened has no interface whose
    // removal would tell): the job asks the drive itself before each write step.
    {"ForeignStickTakesTheLetterBeforeTheSystemFiles", true,
     [](FaultRows& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.root, 1)); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterDuringTheSystemFiles", true,
     [](FaultRows& m) { m.pullAndReplaceAfter(fileWritten("QORBIO.COM")); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterBeforeFormatDone", false,
     [](FaultRows& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.root, 2)); },
     kFormatErrorGeneral},
    {"ForeignStickTakesTheLetterWithinTheFats", false,
     [](FaultRows& m) { m.pullAndReplaceAfter(nthWriteTo(kAt.fat2, 1)); },
     kFormatErrorGeneral},
};


std::string textOf(uint32_t code) {
    std::string text;
    EXPECT_TRUE(toollib::LoadLangString(text, TextOfFormatError(code).text, 1033));
    return text;
}

void FaultRows::checkRow(const Row& row) {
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

TEST_P(FaultMatrix, EndsWithOneErrorWritesOnlyTheKeyAndLeavesTheJobUsable) {
    checkRow(GetParam());
}

// A few rows on each family's way to the key: pass-through (2000), the USB storage driver's
// request (98 SE), ASPI (Me).
TEST_P(FaultsOnFamilies, EndsWithOneErrorWritesOnlyTheKeyAndLeavesTheJobUsable) {
    checkRow(std::get<1>(GetParam()));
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

const Row& rowNamed(std::string_view name) {
    for (const Row& row : kRows)
        if (name == row.name) return row;
    throw std::invalid_argument(std::string(name));
}

const Row kFamilyRows[] = {rowNamed("PulledWithinTheFats"), rowNamed("PulledDuringTheSystemFiles"),
                           rowNamed("WriteFailsInFat2"),
                           rowNamed("ForeignStickTakesTheLetterBeforeTheSystemFiles")};

std::string familyRowName(const ::testing::TestParamInfo<std::tuple<Family, Row>>& info) {
    std::string family;
    for (char c : machine::sim::familyInfo(std::get<0>(info.param)).name)
        if (std::isalnum(static_cast<unsigned char>(c))) family += c;
    return "Win" + family + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsOnFamilies,
    ::testing::Combine(::testing::Values(Family::Win2000Sp4, Family::Win98SE, Family::WinMe),
                       ::testing::ValuesIn(kFamilyRows)),
    familyRowName);

// A key that never answers after FormatDone, where the SDK sends FormatDone (on Windows 98 SE
// the driver does that itself), asked through pass-through (2000) and ASPI (Me).
INSTANTIATE_TEST_SUITE_P(
    AfterFormatDone, FaultsOnFamilies,
    ::testing::Combine(::testing::Values(Family::Win2000Sp4, Family::WinMe),
                       ::testing::Values(rowNamed("NeverReadyAfterFormatDonePlain"),
                                         rowNamed("NeverReadyAfterFormatDoneBootable"))),
    familyRowName);

}  // namespace
}  // namespace jobtest
