/*
 * Checks that InstanceChannel::listen claims a name exclusively, returning an empty handle while
 * another listener holds it, whether in this process or another. sendToInstance is shown to
 * deliver a message to the listener's handler, to wait until the handler returns, and to report
 * false when its time limit runs out first. Dropping the listener waits for a running handler.
 */
#include "os/InstanceChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/Clock.h"
#include "os/ForkedChild.h"

namespace {

using os::InstanceChannel;

TEST(InstanceChannelTest, ASecondListenFailsWhileTheFirstLivesAndSucceedsAfter) {
    auto first = InstanceChannel::listen("one-copy", [](uint32_t) {});
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceChannel::listen("one-copy", [](uint32_t) {}));
    EXPECT_TRUE(InstanceChannel::listen("another-name", [](uint32_t) {}));
    first.reset();
    EXPECT_TRUE(InstanceChannel::listen("one-copy", [](uint32_t) {}));
}

TEST(InstanceChannelTest, SendingWithoutAListenerFails) {
    EXPECT_FALSE(os::sendToInstance("nobody-here", 1, 1000));
}

// The first copy lives in a child process; its handler reports the message to the parent before
// it returns, so the parent can tell that the sender waited for the handler.
TEST(InstanceChannelTest, AcrossProcessesTheMessageArrivesAndTheSenderWaitsForTheHandler) {
    zdtest::ForkedChild child([](zdtest::ForkedChild& self) {
        auto channel = InstanceChannel::listen("first-copy", [&self](uint32_t message) {
            // The 3000 ms sleep widens the gap between delivery and the handler's return, so a
            // sender that returned early would find no 'M' pending.
            os::sleepMs(3000);
            self.send(message == 0x432 ? 'M' : 'X');
        });
        if (!channel) return 1;
        self.send('L');
        // Keeps the child, and with it the channel, alive until the parent sends 'q'.
        self.receive();
        return 0;
    });
    ASSERT_EQ(child.receive(), 'L');
    EXPECT_FALSE(InstanceChannel::listen("first-copy", [](uint32_t) {})) << "held by the child";

    EXPECT_TRUE(os::sendToInstance("first-copy", 0x432, 60000));
    // An 'M' that is already waiting shows the handler finished before sendToInstance returned.
    ASSERT_TRUE(child.pending()) << "the sender returned before the handler did";
    EXPECT_EQ(child.receive(), 'M');

    child.send('q');
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(InstanceChannel::listen("first-copy", [](uint32_t) {})) << "free once the child ended";
}

TEST(InstanceChannelTest, ASenderGivesUpAfterItsTimeOutAndShutdownWaitsForTheHandler) {
    std::atomic<bool> entered{false}, release{false};
    std::atomic<int> handled{0};
    auto channel = InstanceChannel::listen("slow", [&](uint32_t) {
        entered = true;
        while (!release) os::sleepMs(10);
        ++handled;
    });
    ASSERT_TRUE(channel);
    // The handler loops until release, so a 200 ms limit must run out.
    EXPECT_FALSE(os::sendToInstance("slow", 7, 200)) << "the handler cannot have returned yet";
    while (!entered) os::sleepMs(10);
    std::thread releaser([&] {
        os::sleepMs(2000);
        release = true;
    });
    // reset runs while the handler still loops. The releaser frees it after 2000 ms, and handled
    // must already be 1 when reset returns.
    channel.reset();
    EXPECT_EQ(handled.load(), 1) << "shutdown returned before the handler did";
    releaser.join();
}

TEST(InstanceChannelTest, AHandlerThatThrowsDoesNotStopTheChannel) {
    std::atomic<int> calls{0};
    auto channel = InstanceChannel::listen("throwing", [&](uint32_t message) {
        ++calls;
        if (message == 1) throw std::runtime_error("handler failure");
    });
    ASSERT_TRUE(channel);
    // The handler throws for message 1, yet both sends succeed and message 2 still reaches it.
    EXPECT_TRUE(os::sendToInstance("throwing", 1, 10000));
    EXPECT_TRUE(os::sendToInstance("throwing", 2, 10000));
    EXPECT_EQ(calls.load(), 2);
}

}  // namespace
