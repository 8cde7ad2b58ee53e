// The key watch on a simulated PC: keys plugged in and pulled out as a person does, judged by the
// acceptance checks with the UI description's texts, counted, and told to the owner in order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "bootutility/job/KeyArrival.h"
#include "bootutility/job/KeyWatch.h"
#include "common/HeldTime.h"
#include "common/SimPc.h"
#include "toollib/UIDocument.h"

namespace jobtest {
namespace {

using bootutility::job::AcceptedTexts;
using bootutility::job::CKeyArrival;
using bootutility::job::CKeyWatch;
using bootutility::job::KeyRefusal;
using zdtest::datakite;
using zdtest::SimPc;

// The owner's news as words, with the last two digits of the key's serial: "accepted 01",
// "refused-unsupported 02".
class NewsLog : public bootutility::job::CKeyWatchOwner {
public:
    void KeyAccepted(const sdk::DeviceHandle& key) override { add("accepted", key); }
    void KeyRefused(const sdk::DeviceHandle& key, KeyRefusal why) override {
        add(why == KeyRefusal::NotOurs ? "refused-notours" : "refused-unsupported", key);
    }
    void SecondKey(const sdk::DeviceHandle& key) override { add("second", key); }
    void KeyGone(const sdk::DeviceHandle& key) override { add("gone", key); }
    void KeyChanged(const sdk::DeviceHandle&) override {  // as often as discovery likes
        {
            std::lock_guard lock(mutex_);
            ++changes_;
        }
        changed_.notify_all();
    }

    // Waits (a bound for failures only) until n pieces of news have come; all of them.
    std::vector<std::string> waitFor(size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return news_.size() >= n; });
        return news_;
    }

    // Waits (a bound for failures only) until the current key has changed at least once.
    bool waitForChange() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return changes_ > 0; });
    }

private:
    void add(const char* what, const sdk::DeviceHandle& key) {
        {
            std::lock_guard lock(mutex_);
            news_.push_back(std::string(what) + " " +
                            (key.IsNull() ? std::string("-") : key.Record()->Serial().substr(14)));
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> news_;
    int changes_ = 0;
};

class KeyWatchTest : public ::testing::Test {
protected:
    KeyWatchTest() {
        watch.Start({"Qor", "Datakite"});
        EXPECT_TRUE(pc.awaitDiscovery());
    }
    ~KeyWatchTest() override { watch.Stop(); }

    // A Datakite whose serial ends in the two digits given.
    zdtest::PluggedDevice plug(const std::string& firmware, const std::string& digits,
                               char letter) {
        return pc.plug(SimPc::key(datakite(firmware, "DK0123456789AB" + digits)), letter);
    }

    SimPc pc;
    NewsLog news;
    CKeyWatch watch{news};
};

TEST_F(KeyWatchTest, AKeyIsAcceptedCountedAndGone) {
    auto plugged = plug("4.30", "01", 'E');
    EXPECT_EQ(news.waitFor(1), std::vector<std::string>{"accepted 01"});
    EXPECT_EQ(watch.AcceptedKeys(), 1);
    ASSERT_FALSE(watch.CurrentKey().IsNull());
    EXPECT_EQ(watch.CurrentKey().Record()->Serial(), "DK0123456789AB01");
    EXPECT_FALSE(watch.TakeUnsupportedKey());

    pc.unplug(plugged);
    EXPECT_EQ(news.waitFor(2), (std::vector<std::string>{"accepted 01", "gone 01"}));
    EXPECT_EQ(watch.AcceptedKeys(), 0);
    EXPECT_TRUE(watch.CurrentKey().IsNull());
}

TEST_F(KeyWatchTest, ASecondKeyIsToldAndBecomesCurrent) {
    plug("4.30", "01", 'E');
    news.waitFor(1);
    plug("2.51", "02", 'F');
    EXPECT_EQ(news.waitFor(2), (std::vector<std::string>{"accepted 01", "second 02"}));
    EXPECT_EQ(watch.AcceptedKeys(), 2);
    EXPECT_EQ(watch.CurrentKey().Record()->Serial(), "DK0123456789AB02");
}

// Only the first unsupported key of a run is to be reported; every refusal is told.
TEST_F(KeyWatchTest, AnUnsupportedFirmwareIsRefusedAndReportedOnce) {
    plug("2.52", "01", 'E');
    EXPECT_EQ(news.waitFor(1), std::vector<std::string>{"refused-unsupported 01"});
    EXPECT_EQ(watch.AcceptedKeys(), 0);
    EXPECT_TRUE(watch.CurrentKey().IsNull());
    EXPECT_TRUE(watch.TakeUnsupportedKey());
    EXPECT_FALSE(watch.TakeUnsupportedKey()) << "taken";

    plug("1.11", "02", 'F');
    EXPECT_EQ(news.waitFor(2).back(), "refused-unsupported 02");
    EXPECT_FALSE(watch.TakeUnsupportedKey()) << "the first one only";
}

// Below firmware 2.70 a key's disk names only its flash family; the names it is sold under come
// with its interface, which the simulated PC announces after the disk. In a later run the PC
// remembers the key, and its disk is ready at its first look, before the interface is even
// plugged in: the key is still judged by its interface's names.
TEST_F(KeyWatchTest, OlderFirmwareIsJudgedByItsInterfacesNames) {
    auto plugged = plug("2.53", "01", 'E');
    EXPECT_EQ(news.waitFor(1), std::vector<std::string>{"accepted 01"});
    pc.unplug(plugged);
    news.waitFor(2);
    watch.Stop();
    pc.restartSdk();

    NewsLog later;
    CKeyWatch next(later);
    next.Start({"Qor", "Datakite"});
    ASSERT_TRUE(pc.awaitDiscovery());
    plug("2.53", "01", 'E');
    EXPECT_EQ(later.waitFor(1), std::vector<std::string>{"accepted 01"});
    ASSERT_FALSE(next.CurrentKey().IsNull());
    EXPECT_EQ(next.CurrentKey().Record()->Manufacturer(), "Qor");
    ASSERT_TRUE(later.waitForChange()) << "the disk joins the key after its interface";
    EXPECT_EQ(next.CurrentKey().Record()->DriveMask(), 1u << ('E' - 'A'));
    next.Stop();
}

// Without an interface, once the disk's time is up, the disk alone names the key: its family's
// names are not ours.
TEST_F(KeyWatchTest, AnOlderDiskWithoutItsInterfaceGoesByItsFamilysNames) {
    pc.plug(SimPc::key(datakite("2.53", "DK0123456789AB01")), 'E', /*interface=*/false);
    EXPECT_EQ(news.waitFor(1), std::vector<std::string>{"refused-notours 01"});
    EXPECT_EQ(watch.AcceptedKeys(), 0);
}

// A key of our family sold under another name is not ours.
TEST_F(KeyWatchTest, AnotherNameIsRefusedAsNotOurs) {
    zdtest::KeySettings rebranded = datakite("4.30", "OEM0000000000001");
    rebranded.inquiryVendor = "Acme";
    rebranded.inquiryProduct = "Pocket Drive";
    pc.plug(SimPc::key(rebranded), 'G');
    EXPECT_EQ(news.waitFor(1), std::vector<std::string>{"refused-notours 01"});
    EXPECT_EQ(watch.AcceptedKeys(), 0);
    EXPECT_FALSE(watch.TakeUnsupportedKey());
}

TEST_F(KeyWatchTest, AKeyPresentBeforeTheWatchStartsIsAnnouncedAtOnce) {
    watch.Stop();
    plug("4.30", "01", 'E');
    NewsLog later;
    CKeyWatch second(later);
    second.Start({"Qor", "Datakite"});
    EXPECT_EQ(later.waitFor(1), std::vector<std::string>{"accepted 01"});
}

TEST_F(KeyWatchTest, NoNewsAfterStop) {
    watch.Stop();
    plug("4.30", "01", 'E');
    NewsLog witness;  // hears the key, so the watch would have too
    CKeyWatch other(witness);
    other.Start({"Qor", "Datakite"});
    witness.waitFor(1);
    EXPECT_TRUE(news.waitFor(0).empty());
    EXPECT_EQ(watch.AcceptedKeys(), 0);
}

TEST(KeyWatchTexts, TheAcceptedTextsComeFromTheUIDescription) {
    toollib::GetUIDocument();
    ASSERT_TRUE(toollib::LoadUIDocument(toollib::kUIDocumentResourceId));
    const AcceptedTexts texts = bootutility::job::AcceptedTextsOfUIDocument();
    toollib::ReleaseUIDocument();
    EXPECT_EQ(texts.vendor, "Qor");
    EXPECT_EQ(texts.product, "Datakite");
    const AcceptedTexts none = bootutility::job::AcceptedTextsOfUIDocument();
    EXPECT_EQ(none.vendor, "") << "no description, no key of ours";
}

// A command-line front end's wait: the accepted key once it has its drive, a refusal with its
// reason, nothing when no key comes.
TEST(KeyArrival, AnAcceptedKeyIsHandedOutWithItsDrive) {
    SimPc pc;
    CKeyArrival arrival;
    arrival.Start({"Qor", "Datakite"});
    ASSERT_TRUE(pc.awaitDiscovery());
    pc.plug(SimPc::key(datakite("4.30", "DK0123456789AB01")), 'G');
    ASSERT_EQ(arrival.WaitForKey(30000), CKeyArrival::Arrival::Accepted);
    ASSERT_FALSE(arrival.Key().IsNull());
    EXPECT_EQ(arrival.Key().Record()->Serial(), "DK0123456789AB01");
    EXPECT_EQ(arrival.Key().Record()->DriveMask(), 1u << ('G' - 'A'));
}

// Each refusal keeps the words a front end prints after its own text.
TEST(KeyArrival, ARefusalSaysWhy) {
    struct RefusedCase {
        const char* firmware;
        const char* vendor;  // the INQUIRY vendor text; null for the key's own
        const char* product;
        KeyRefusal refusal;
        const char* reason;
    };
    const RefusedCase cases[] = {
        {"2.52", nullptr, nullptr, KeyRefusal::Unsupported,
         "its firmware 2.52 is not one this utility formats (2.50, 2.51, or 2.53 and later)"},
        {"1.11", nullptr, nullptr, KeyRefusal::Unsupported,
         "its firmware 1.11 is not one this utility formats (2.50, 2.51, or 2.53 and later)"},
        {"4.30", "Acme", "Pocket Drive", KeyRefusal::NotOurs,
         "its vendor \"Acme\" and product \"Pocket Drive\" are not the accepted \"Qor\" and "
         "\"Datakite\""},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.reason);
        SimPc pc;
        CKeyArrival arrival;
        arrival.Start({"Qor", "Datakite"});
        ASSERT_TRUE(pc.awaitDiscovery());
        zdtest::KeySettings settings = datakite(c.firmware, "DK0123456789AB01");
        if (c.vendor != nullptr) settings.inquiryVendor = c.vendor;
        if (c.product != nullptr) settings.inquiryProduct = c.product;
        pc.plug(SimPc::key(settings), 'E');
        ASSERT_EQ(arrival.WaitForKey(30000), CKeyArrival::Arrival::Refused);
        EXPECT_EQ(arrival.Refusal(), c.refusal);
        EXPECT_EQ(arrival.Reason(), c.reason);
        EXPECT_TRUE(arrival.Key().IsNull());
    }
}

// A key whose disk the SDK turns away (a disk of firmware 2.53 that answers INQUIRY with the
// product's names, which the validator takes only from 2.70 on) is heard of by its interface
// alone: the wait ends without a key, and says so.
TEST(KeyArrival, AKeyWithoutAnAcceptedDiskSaysWhy) {
    zdtest::HeldTime time;
    time.drive(1);
    SimPc pc;
    CKeyArrival arrival;
    arrival.Start({"Qor", "Datakite"});
    ASSERT_TRUE(pc.awaitDiscovery());
    zdtest::KeySettings settings = datakite("2.53", "DK0123456789AB01");
    settings.inquiryVendor = "Qor";
    settings.inquiryProduct = "Datakite";
    pc.plug(SimPc::key(settings), 'E');
    EXPECT_EQ(arrival.WaitForKey(30000), CKeyArrival::Arrival::None);
    EXPECT_EQ(arrival.Reason(), "no disk of it was accepted, only its interface");
}

TEST(KeyArrival, NothingArrivesWithoutAKey) {
    SimPc pc;
    CKeyArrival arrival;
    arrival.Start({"Qor", "Datakite"});
    EXPECT_EQ(arrival.WaitForKey(100), CKeyArrival::Arrival::None);
    EXPECT_TRUE(arrival.Key().IsNull());
}

}  // namespace
}  // namespace jobtest
