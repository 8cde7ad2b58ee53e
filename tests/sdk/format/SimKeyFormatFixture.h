#pragma once
// The entry points on a simulated PC: a key at E: with its record as discovery fills it (API
// families from its firmware), and what reached the key, read back from its command log.
#include <algorithm>
#include <memory>
#include <vector>

#include "FormatTestSupport.h"
#include "machine/sim/key/ScsiTypes.h"
#include "sdk/format/AdvancedApiHolder.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/transport/TransportFixture.h"

namespace fmt_test {

using transporttest::Family;
using transporttest::KeySettings;
using transporttest::MachineDescription;
using transporttest::SimKey;
namespace scsi = machine::sim::scsi;

class SimKeyFormatTest : public transporttest::TransportTest {
protected:
    void startKey(MachineDescription description, KeySettings settings = {}) {
        start(std::move(description), std::make_shared<SimKey>(settings));
        record.BuildApiRegistry();
        if (pc->description().family == Family::WinMe) initAspi();
    }

    uint32_t format(sdk::SdkRequest& request, uint8_t dismountFirst = 1) {
        sdk::AdvancedApiHolder holder{sdk::DeviceHandle(&record)};
        return holder.Format(&request, &sink, dismountFirst);
    }

    // Opcodes the key received, with a vendor command written as 0xFF00 | its code's low byte
    // (every code the engine sends fits in one byte).
    std::vector<uint32_t> received() const {
        std::vector<uint32_t> out;
        for (const auto& c : key->commandLog()) {
            out.push_back(c.opcode() == scsi::kVendor && c.cdb.size() > 2 ? 0xFF00u | c.cdb[1]
                                                                         : c.opcode());
        }
        return out;
    }
    size_t count(uint32_t opcode) const {
        const auto all = received();
        return static_cast<size_t>(std::count(all.begin(), all.end(), opcode));
    }
    // What the key received after its last WRITE.
    std::vector<uint32_t> afterLastWrite() const {
        const auto all = received();
        const auto last = std::find(all.rbegin(), all.rend(), uint32_t{scsi::kWrite10});
        return {last.base(), all.end()};
    }

    void resetSink() {
        sink.progress.clear();
        sink.successes = 0;
        sink.errors.clear();
    }

    static constexpr uint32_t kFormatDone = 0xFF43;
    RecordingSink sink;
};

}  // namespace fmt_test
