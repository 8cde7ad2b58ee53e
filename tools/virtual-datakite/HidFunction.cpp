/*
 * Converts between the 62-byte reports on the wire and the 63-byte reports the SimHidKeyInterface
 * takes and gives. It adds or removes the leading report ID 0 byte.
 */
#include "HidFunction.h"

#include "UsbDescriptors.h"

namespace vdk {

HidFunction::HidFunction(std::shared_ptr<machine::sim::SimHidKeyInterface> device)
    : device_(std::move(device)) {}

bool HidFunction::output(std::span<const uint8_t> report) {
    // Any other length is refused before the key sees it.
    if (report.size() != usb::kHidReportBytes) return false;
    std::vector<uint8_t> withId(1, 0);
    withId.insert(withId.end(), report.begin(), report.end());
    uint32_t taken = 0;
    return device_->write(withId.data(), static_cast<uint32_t>(withId.size()), &taken);
}

std::optional<std::vector<uint8_t>> HidFunction::nextInput() {
    if (device_->pendingInputReports() == 0) return std::nullopt;
    std::vector<uint8_t> report(machine::sim::hidreport::kReportSize);
    uint32_t got = 0;
    // A read happens only once pendingInputReports shows one queued; a read that is not Completed,
    // or that gives no bytes, yields nothing.
    const auto result = device_->read(report.data(), static_cast<uint32_t>(report.size()), 0, &got);
    if (result != machine::HidReadResult::Completed || got == 0) return std::nullopt;
    report.resize(got);
    report.erase(report.begin());  // report ID 0 does not travel
    return report;
}

}  // namespace vdk
