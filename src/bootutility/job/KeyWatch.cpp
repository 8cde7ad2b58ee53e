#include "bootutility/job/KeyWatch.h"

#include "toollib/UIDocument.h"

namespace bootutility::job {

AcceptedTexts AcceptedTextsOfUIDocument() {
    AcceptedTexts texts;
    const auto general = toollib::GetElementByName("General");
    general.GetString("AllowedVen", texts.vendor);
    general.GetString("AllowedProd", texts.product);
    return texts;
}

CKeyWatch::CKeyWatch(CKeyWatchOwner& owner) : owner_(owner) {}

CKeyWatch::~CKeyWatch() { Stop(); }

void CKeyWatch::Start(AcceptedTexts texts) {
    Stop();
    texts_ = std::move(texts);
    // The accepted texts are in place before the first key can be judged.
    acceptance_.SetAcceptedTexts(texts_.vendor, texts_.product);
    sdk::RegisterDeviceListener(this);
    listening_ = true;
}

void CKeyWatch::Stop() {
    if (!listening_) return;
    sdk::UnregisterDeviceListener(this);
    listening_ = false;
}

void CKeyWatch::DeviceConnected(sdk::DeviceHandle device) {
    if (!acceptance_.IsSupportedDevice(device)) {
        owner_.KeyRefused(device, KeyRefusal::NotOurs);
        return;
    }
    if (!acceptance_.IsValidKey(device)) {
        // Only the first unsupported key of the run is reported.
        if (!unsupportedSeen_.exchange(true)) ++unsupported_;
        owner_.KeyRefused(device, KeyRefusal::Unsupported);
        return;
    }
    const uint16_t before = accepted_++;
    current_ = device.Record();
    if (before == 0) {
        owner_.KeyAccepted(device);
    } else {
        owner_.SecondKey(device);
    }
}

void CKeyWatch::DeviceDisconnected(sdk::DeviceHandle device) {
    sdk::DeviceRecord* expected = device.Record();
    if (expected == nullptr || !current_.compare_exchange_strong(expected, nullptr)) return;
    --accepted_;
    owner_.KeyGone(device);
}

// A key may be announced by its interface before its volume is known: the drive letter comes
// with the change that joins the volume.
void CKeyWatch::DeviceChanged(sdk::DeviceHandle device) {
    if (device.Record() != nullptr && device.Record() == current_.load()) owner_.KeyChanged(device);
}

}  // namespace bootutility::job
