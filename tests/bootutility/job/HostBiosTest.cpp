// The host check over the registry each Windows family keeps its board's BIOS texts in.
#include <gtest/gtest.h>

#include <optional>

#include "bootutility/job/HostBios.h"
#include "machine/RegistryValue.h"
#include "machine/sim/SimMachine.h"

namespace jobtest {
namespace {

using machine::RegistryValue;
using machine::sim::Family;
using machine::sim::HostBoard;
using machine::sim::MachineDescription;
using machine::sim::RegistryEntry;
using machine::sim::SimMachine;

// One row: the Windows family to simulate, the board whose BIOS texts fill the registry (nullopt
// leaves them out), entries written over those texts, and whether the host counts as affected.
struct HostCase {
    const char* name;
    Family family;
    std::optional<HostBoard> board;
    std::vector<RegistryEntry> entries;  // written over what the board put there
    bool affected;
};

// Builds a board from its BIOS text, maker code and optional DSDT key, so a row can differ from
// the affected board in one text.
HostBoard board(std::string bios, std::string oem, std::string dsdtKey = "") {
    return {std::move(bios), std::move(oem), std::move(dsdtKey), true};
}

// The BIOS text of the affected rows; XpOtherBios adds just "2" and is not recognised, so this
// whole text matters.
const char* const kAward = "Award Modular BIOS v6.00PG";

class HostCheck : public ::testing::TestWithParam<HostCase> {
protected:
    // Each case installs a machine of its own; clearing the current one keeps one row's registry
    // out of the next.
    void TearDown() override { machine::setCurrent(nullptr); }
};

// Each case starts from its family's description, puts its board in, writes its own registry
// entries over what the board supplied, installs that machine, and compares CheckHostBios with the
// expected answer.
TEST_P(HostCheck, RecognisesTheAffectedBoard) {
    MachineDescription d(GetParam().family);
    d.board = GetParam().board;
    d.registry = GetParam().entries;
    SimMachine::install(d);
    EXPECT_EQ(bootutility::job::CheckHostBios(), GetParam().affected);
}

std::vector<HostCase> hostCases() {
    // With "GB" as the first text, the Award text starts at offset 3 (two characters and a
    // terminator), and XpAwardAtAnOddOffset expects this not to count.
    const RegistryEntry oddBios{machine::kHKeyLocalMachine, "hardware\\description\\system",
                                "SystemBiosVersion",
                                RegistryValue::multiText({"GB", kAward})};  // "Award" at 3
    // The 17-character first text and its terminator put the Award text at offset 18, which
    // XpAwardAsSecondText expects to count.
    const RegistryEntry secondBios{
        machine::kHKeyLocalMachine, "hardware\\description\\system", "SystemBiosVersion",
        RegistryValue::multiText({"GBT    - 42302e31", kAward})};  // "Award" at 18
    return {
        {"XpAwardGbt", Family::WinXP, HostBoard::awardGbt(), {}, true},
        {"XpDsdtNamedAfterItsTable", Family::WinXP, board(kAward, "GBT", "GBTUACPI"), {}, false},
        {"XpOtherBios", Family::WinXP, board("Award Modular BIOS v6.00PG2", "GBT"), {}, false},
        {"XpOtherMaker", Family::WinXP, board(kAward, "ASUS"), {}, false},
        {"XpAwardAsSecondText", Family::WinXP, HostBoard::awardGbt(), {secondBios}, true},
        {"XpAwardAtAnOddOffset", Family::WinXP, HostBoard::awardGbt(), {oddBios}, false},
        {"XpNothingInTheRegistry", Family::WinXP, std::nullopt, {}, false},
        {"Win2000AwardGbt", Family::Win2000Sp3, HostBoard::awardGbt(), {}, true},
        {"Nt4HasNoAcpiTables", Family::NT4, HostBoard::awardGbt(), {}, false},
        {"Win98SeAwardGbt", Family::Win98SE, HostBoard::awardGbt(), {}, true},
        {"MeAwardGbt", Family::WinMe, HostBoard::awardGbt(), {}, true},
        {"MePartOfTheMakerCode", Family::WinMe, board(kAward, "GB"), {}, true},
        {"MeNoMakerCode", Family::WinMe, board(kAward, ""), {}, true},
        {"MeOtherMaker", Family::WinMe, board(kAward, "GBTX"), {}, false},
        {"MeOtherBios", Family::WinMe, board("Phoenix BIOS 4.0", "GBT"), {}, false},
        {"MeNoBiosNode", Family::WinMe, std::nullopt, {}, false},
        // Windows 98 is read as the NT family is, where its registry has no such texts.
        {"Win98ReadsTheNtPlaces", Family::Win98, HostBoard::awardGbt(), {}, false},
    };
}

// Each instance is named after its row, so every row's name must be unique and usable as a test
// name.
INSTANTIATE_TEST_SUITE_P(Families, HostCheck, ::testing::ValuesIn(hostCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jobtest
