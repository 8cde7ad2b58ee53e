/*
 * Turns the prepared devices into a time-ordered list of plug and unplug steps at construction,
 * then plays that list on one worker thread started by Start. Between steps the thread waits on a
 * condition variable. Stop sets stopping_ under the mutex and notifies, which ends the thread at
 * its next wait; steps already done stay done. plugged_ holds what each plug returned, and the
 * later unplug hands it back to the board.
 */
#include "PlugSchedule.h"

#include <algorithm>

#include "os/Clock.h"

namespace zdsim {

CPlugSchedule::CPlugSchedule(machine::sim::SimMachine& pc, std::vector<PreparedDevice> devices,
                             std::function<void(const std::string&)> report)
    : board_(pc),
      devices_(std::move(devices)),
      plugged_(devices_.size()),
      report_(std::move(report)) {
    for (size_t i = 0; i < devices_.size(); ++i) {
        const DeviceSpec& spec = devices_[i].spec;
        steps_.push_back({spec.plugAtMs, i, true});
        // A device without an unplug time gets only its plug step.
        if (spec.unplugAtMs) steps_.push_back({*spec.unplugAtMs, i, false});
    }
    // In time order; a plug-in and a removal at the same moment keep the order given.
    std::stable_sort(steps_.begin(), steps_.end(),
                     [](const Step& a, const Step& b) { return a.atMs < b.atMs; });
}

CPlugSchedule::~CPlugSchedule() { Stop(); }

void CPlugSchedule::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
}

void CPlugSchedule::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool CPlugSchedule::WaitUntil(uint64_t startTick, uint32_t atMs) {
    std::unique_lock lock(mutex_);
    // Looped because wait_for can end early, spuriously or through Stop, so the time is checked
    // each round. Example: start 5000, atMs 3000 and now 6000 wait 2000 ms.
    for (;;) {
        if (stopping_) return false;
        const uint64_t now = os::tickCount64();
        if (now >= startTick + atMs) return true;
        wake_.wait_for(lock, os::realDuration(static_cast<uint32_t>(startTick + atMs - now)));
    }
}

void CPlugSchedule::Run() {
    const uint64_t start = os::tickCount64();
    for (const Step& step : steps_) {
        if (!WaitUntil(start, step.atMs)) return;
        step.plug ? Plug(step.device) : Unplug(step.device);
    }
}

void CPlugSchedule::Plug(size_t index) {
    PreparedDevice& d = devices_[index];
    if (d.hid) {
        plugged_[index] = board_.plugHid(d.hid);
        report_("plugged in " + d.description);
        return;
    }
    machine::sim::KeyPlug plug;
    plug.letter = d.spec.letter;
    // Another maker's stick has no interface of ours.
    plug.hidInterface = d.spec.kind == DeviceKind::Datakite;
    plugged_[index] = board_.plugKey(d.key, plug);
    // A storageId of 0 is taken as the board refusing the plug-in, reported as a taken drive
    // letter.
    if (plugged_[index].storageId == 0) {
        report_(std::string("could not plug in ") + d.description + ": drive " + d.spec.letter +
                ": is taken");
        return;
    }
    report_(std::string("plugged in ") + d.description + " at " + d.spec.letter + ":");
}

void CPlugSchedule::Unplug(size_t index) {
    board_.unplug(plugged_[index]);
    report_("pulled out " + devices_[index].description);
}

}  // namespace zdsim
