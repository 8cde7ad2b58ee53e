// Faults of a real key in the middle of datakite-format --device, each on a virtual Datakite
// that carries it from its start, so that the write it strikes decides, not the format's speed.
// Every case ends with exactly one message, an error, and no device but the faulty key is
// written.
#include <sstream>

#include "LinuxGuest.h"

namespace zdguest {
namespace {

// The key's command log lines that satisfy the test.
std::vector<std::string> logLines(const std::string& log, bool (*wanted)(const std::string&)) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (wanted(line)) lines.push_back(line);
    return lines;
}

bool isWrite(const std::string& line) { return line.find(" cdb=2a") != std::string::npos; }

// The first sector a WRITE(10) line names.
uint32_t lbaOf(const std::string& line) {
    const size_t cdb = line.find(" cdb=2a");
    return static_cast<uint32_t>(std::stoul(line.substr(cdb + 9, 8), nullptr, 16));
}

// What the key's command log shows of its fault; empty when the fault struck as designed.
using FaultCheck = std::string (*)(const std::string& log);

std::string vanishedMidFormat(const std::string& log) {
    const std::vector<std::string> writes = logLines(log, isWrite);
    if (writes.size() != kVanishingWrite) return std::to_string(writes.size()) + " writes";
    if (writes.back().find("status=gone") == std::string::npos)
        return "the last write: " + writes.back();
    if (lbaOf(writes.front()) != 0 || writes.front().find("status=good") == std::string::npos)
        return "the MBR was not written first: " + writes.front();
    return {};
}

std::string writeFailedInTheFat(const std::string& log) {
    for (const std::string& line : logLines(log, isWrite)) {
        if (line.find("status=good") != std::string::npos) continue;
        const uint32_t first = lbaOf(line);
        const uint32_t count = static_cast<uint32_t>(
            std::stoul(line.substr(line.find(" cdb=2a") + 19, 4), nullptr, 16));
        if (line.find("status=check") != std::string::npos && first <= kFailingLba &&
            kFailingLba < first + count)
            return {};
    }
    return "no refused write over sector " + std::to_string(kFailingLba);
}

bool isFormatDone(const std::string& line) {
    return line.find(" cdb=ff4300") != std::string::npos;
}

// FormatDone went through, and afterwards the key said it was not ready and took no write.
std::string neverReadyAfterFormatDone(const std::string& log) {
    std::istringstream in(log);
    bool done = false;
    bool notReady = false;
    for (std::string line; std::getline(in, line);) {
        if (isFormatDone(line)) {
            if (line.find("status=good") == std::string::npos) return "FormatDone: " + line;
            done = true;
        } else if (done && isWrite(line)) {
            return "a write after FormatDone: " + line;
        } else if (done && line.find("status=check sense=02/04/01") != std::string::npos) {
            notReady = true;
        }
    }
    if (!done) return "no FormatDone";
    return notReady ? std::string() : "never asked after FormatDone";
}

struct FaultCase {
    const char* name;
    size_t key;
    FaultCheck struck;
};

TEST_F(LinuxMachineGuest, AFaultOfTheKeyDuringTheFormatEndsInOneErrorAndTouchesNoOtherKey) {
    const FaultCase cases[] = {
        {"pulled out within the first FAT", kVanishingKey, vanishedMidFormat},
        {"a write failing in the first FAT", kFailingKey, writeFailedInTheFat},
        {"never ready again after FormatDone", kNeverReadyKey, neverReadyAfterFormatDone},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(present({c.key}));
        std::vector<std::string> others;
        for (const size_t k : {kKey, kProtectedKey, kVanishingKey, kFailingKey, kOldKey,
                               kOlderNamesKey, kNeverReadyKey})
            others.push_back(k == c.key ? std::string() : fileBytes(image(k)));

        const GuestResult r = format("auto --yes --label FAULTY");
        expectOneError(r, "Failed to format the Datakite.");
        EXPECT_EQ(c.struck(fileBytes(commandLog(c.key))), "");
        for (size_t k = 0; k < others.size(); ++k) {
            if (k == c.key) continue;
            EXPECT_TRUE(fileBytes(image(k)) == others[k]) << "key " << k << " changed";
        }
    }
}

}  // namespace
}  // namespace zdguest
