/*
 * Drives CDevicePollImpl with scripted events to check how it merges, runs and expires its queue.
 * A ScriptedEvent takes its readiness and validity from a shared Script and records its executions
 * and merges there. queue registers one such event for a drive mask or an interface path. It
 * returns the Script so the test can steer the event after the local object is gone. Passes
 * execute ready events, drop invalid ones and remove events that wait too long, and executed
 * events reach ZAVADOV and the listener log.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DiscoveryFixture.h"
#include "sdk/discovery/DeviceEvent.h"
#include "sdk/discovery/DevicePollImpl.h"
#include "sdk/discovery/ZAVADOV.h"

namespace sdk::test {
namespace {

// An event whose readiness the test decides; every clone shares the decision and the count of
// executions.
struct Script {
    bool ready = false;
    bool invalid = false;
    int executed = 0;
    int merged = 0;
};

class ScriptedEvent : public DeviceEvent {
public:
    ScriptedEvent(uint32_t kind, std::shared_ptr<Script> script)
        : DeviceEvent(kind), script_(std::move(script)) {}
    bool TestReady() override {
        // Marking the event invalid inside TestReady is what lets a pass drop it without executing
        // it.
        if (script_->invalid) MarkInvalid();
        return script_->ready;
    }
    void Execute(CDevicePollImpl& poll) override {
        ++script_->executed;
        // After counting, the base Execute does the real connect or disconnect work.
        DeviceEvent::Execute(poll);
    }
    std::unique_ptr<DeviceEvent> Clone() const override {
        // The copy constructor copies the shared_ptr, so every clone steers and counts through the
        // same Script.
        return std::unique_ptr<DeviceEvent>(new ScriptedEvent(*this));
    }

protected:
    ScriptedEvent(const ScriptedEvent&) = default;
    // This is called on the queued event, not on the notice merged into it.
    void OnMerge() override { ++script_->merged; }

private:
    std::shared_ptr<Script> script_;
};

class DevicePollImplTest : public DiscoveryTest {
protected:
    void SetUp() override {
        // Executed events use the SDK's singletons and its log, so each test needs an installed
        // machine and a started SDK.
        install();
        SdkInit();
    }

    std::shared_ptr<Script> queue(uint32_t mask, uint32_t type = kDeviceTypeRemovable,
                                  const std::string& path = {}) {
        auto script = std::make_shared<Script>();
        ScriptedEvent event(kEventConnection, script);
        event.Record().SetDriveMask(mask);
        event.Record().SetDeviceType(type);
        event.Record().SetPath(0, path);
        poll.RegisterEvent(event);
        return script;
    }

    CDevicePollImpl poll;
};

TEST_F(DevicePollImplTest, ANoticeOfAQueuedKeyMergesIntoItsEvent) {
    const auto e = queue(kDriveE);
    const auto again = queue(kDriveE);
    const auto other = queue(kDriveF);
    // Two events remain because the second E notice merged into the first, while F has its own
    // event.
    EXPECT_EQ(poll.EventCount(), 2u);
    EXPECT_EQ(e->merged, 1);
    EXPECT_EQ(again->merged, 0);
    // A notice that merged is still logged as registered.
    EXPECT_EQ(countLogged("CDevicePollImpl::RegisterEvent - event registered"), 3u);
    (void)other;
}

// Interfaces have no drives: two of them are one key only when their paths are equal.
TEST_F(DevicePollImplTest, InterfaceEventsMatchByPathNotByTheirEmptyMasks) {
    queue(0, kDeviceTypeHid, "\\\\?\\hid#one");
    queue(0, kDeviceTypeHid, "\\\\?\\hid#two");
    EXPECT_EQ(poll.EventCount(), 2u) << "a second key's interface is not lost";
    queue(0, kDeviceTypeHid, "\\\\?\\hid#one");
    EXPECT_EQ(poll.EventCount(), 2u);
}

TEST_F(DevicePollImplTest, ReadyEventsExecuteOthersWaitAndExpireAfter250Passes) {
    const auto ready = queue(kDriveE);
    const auto waiting = queue(kDriveF);
    const auto invalid = queue(kDriveG);
    ready->ready = true;
    invalid->invalid = true;
    poll.Process();
    EXPECT_EQ(ready->executed, 1);
    EXPECT_EQ(invalid->executed, 0) << "an invalid event is dropped without executing";
    EXPECT_EQ(poll.EventCount(), 1u);
    EXPECT_TRUE(logged("CDevicePollImpl::Process - event removed, 2 events left"));
    EXPECT_TRUE(logged("CDevicePollImpl::Process - event removed, 1 events left"));

    // Passes 2 to 249 run here. The waiting event stays queued until its 250th pass removes it
    // without executing it.
    for (int pass = 2; pass < 250; ++pass) poll.Process();
    EXPECT_EQ(poll.EventCount(), 1u) << "alive for 249 passes";
    poll.Process();
    EXPECT_EQ(poll.EventCount(), 0u) << "gone at its 250th";
    EXPECT_EQ(waiting->executed, 0);
    EXPECT_TRUE(logged("CDevicePollImpl::Process - event removed, 0 events left"));
}

TEST_F(DevicePollImplTest, ExecutedEventsReachTheRegistryWithTheirLogLines) {
    auto script = std::make_shared<Script>();
    script->ready = true;
    ScriptedEvent connect(kEventConnection, script);
    connect.Record() = makeRecord("DK0123456789ABCD", kDriveE, kDeviceTypeRemovable);
    connect.Record().SetStatus(kStatusNoDevice);  // execution makes it 0
    poll.RegisterEvent(connect);
    poll.Process();
    EXPECT_EQ(ZAVADOV::Instance().ConnectedCount(), 1u);
    EXPECT_TRUE(logged("CDevicePollImpl::DeviceConnected - processing connection event for "
                       "DK0123456789ABCD"));
    EXPECT_TRUE(logged("CDevicePollImpl::DeviceConnected - calling listener's callback with "
                       "device DK0123456789ABCD"));

    ScriptedEvent disconnect(kEventDisconnection, script);
    disconnect.Record().SetDriveMask(kDriveE);
    poll.RegisterEvent(disconnect);
    poll.Process();
    // The device stays in the known list after its disconnection.
    EXPECT_EQ(ZAVADOV::Instance().KnownCount(), 1u);
    EXPECT_TRUE(logged("CDevicePollImpl::DeviceDisconnected - processing disconnection event for "));
    EXPECT_TRUE(logged("CDevicePollImpl::DeviceDisconnected - calling listener's callback with "
                       "device DK0123456789ABCD"));

    // A refused connection tells nobody.
    ScriptedEvent weird(kEventConnection, script);
    // The shared script makes this event ready too, but its short serial is refused at execution.
    weird.Record() = makeRecord("SHORT", kDriveF, kDeviceTypeRemovable);
    poll.RegisterEvent(weird);
    poll.Process();
    EXPECT_FALSE(logged("CDevicePollImpl::DeviceConnected - calling listener's callback with "
                        "device SHORT"));
}

}  // namespace
}  // namespace sdk::test
