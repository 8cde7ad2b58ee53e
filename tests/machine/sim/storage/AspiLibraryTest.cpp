// The ASPI library of a simulated Windows Me PC: loading, support information, the checks on a
// request block, completion and posting by event.
#include <condition_variable>
#include <mutex>

#include "StorageStackFixture.h"
#include "machine/Aspi.h"
#include "machine/sim/storage/SimAspiLibrary.h"

namespace storagetest {
namespace {

// Builds a Windows Me PC, loads its ASPI library and fetches the send and support-info entry
// points. The data buffer and a completion event are mapped into the fixture's address window, so
// a request block can refer to them by 32-bit addresses.
class AspiLibraryTest : public StorageStackTest {
protected:
    void SetUp() override {
        build(Family::WinMe);
        module = pc->libraries().loadLibrary("WNASPI32.DLL");
        ASSERT_NE(module, 0u);
        send = pc->libraries().getProcAddress(module, aspi::kSendCommand);
        info = pc->libraries().getProcAddress(module, aspi::kGetSupportInfo);
        ASSERT_TRUE(send && info);
    }

    // An execute block reading one sector into data, posting to the mapped event.
    Bytes srb(uint8_t adapter = 0, uint8_t target = 0) {
        // An 80-byte block with a 14-byte sense area and a 10-byte READ(10) of sector 0. The
        // buffer and post fields hold window addresses, not host pointers.
        Bytes b(80, 0);
        b[aspi::kSrbCmd] = aspi::kCommandExecute;
        b[aspi::kSrbHaId] = adapter;
        b[aspi::kSrbFlags] = aspi::kFlagDataIn | aspi::kFlagEventNotify;
        b[aspi::kSrbTarget] = target;
        put32(&b[aspi::kSrbBufLen], 512);
        put32(&b[aspi::kSrbBufPointer], dataMapping.address());
        b[aspi::kSrbSenseLen] = 14;
        b[aspi::kSrbCdbLen] = 10;
        put32(&b[aspi::kSrbPostProc], eventMapping.address());
        const Bytes cdb = read10(0, 1);
        std::copy(cdb.begin(), cdb.end(), b.begin() + aspi::kSrbCdb);
        return b;
    }

    // Sends and, when pending, waits for the event; the final status.
    uint8_t run(Bytes& block) {
        const uint32_t status = send(block.data());
        if (status == aspi::kStatusPending) {
            std::unique_lock lock(mutex);
            posted.wait(lock, [&] { return signalled; });
            signalled = false;
        }
        return block[aspi::kSrbStatus];
    }

    ModuleHandle module = 0;
    ProcAddress send, info;
    Bytes data = Bytes(512, 0);
    std::mutex mutex;
    std::condition_variable posted;
    bool signalled = false;
    // Members initialise in declaration order, so data exists before dataMapping maps it.
    AddressWindow::Mapping dataMapping = addressWindow().map(data.data(), data.size());
    // The event callback may run on another thread than the waiter, hence the mutex around
    // signalled.
    AddressWindow::Mapping eventMapping = addressWindow().mapEvent([this] {
        std::lock_guard lock(mutex);
        signalled = true;
        posted.notify_all();
    });
};

TEST_F(AspiLibraryTest, EachAttachedKeyIsAHostAdapter) {
    // Support info carries a status in bits 8 to 15 and the adapter count in the low byte. For two
    // keys that is (completed << 8) | 2.
    EXPECT_EQ(info(nullptr), uint32_t{aspi::kStatusNoAdapters} << 8);
    attach('E');
    attach('F');
    EXPECT_EQ(info(nullptr), uint32_t{aspi::kStatusCompleted} << 8 | 2);
    stack().aspi().forceSupportStatus(aspi::kStatusError);
    EXPECT_EQ(info(nullptr) >> 8, aspi::kStatusError);
}

// The request log names the key behind the host adapter a command went to.
TEST_F(AspiLibraryTest, TheLogNamesTheKeyOfEachCommand) {
    attach('E');
    const AttachedKeyId second = attach('F');
    // Adapter 1 is the second attached key, and the log must name it.
    Bytes block = srb(1);
    EXPECT_EQ(run(block), aspi::kStatusCompleted);
    const auto log = stack().requestLog().entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].key, second);
    EXPECT_FALSE(log[0].wrote()) << "a read";
}

TEST_F(AspiLibraryTest, ACommandCompletesAndPostsItsEvent) {
    attach('E');
    key->storage()->write(0, Bytes(512, 0x4D));
    Bytes block = srb();
    // A command is always pending at first, then completes by the event with the 0x4D sector
    // copied into the mapped buffer.
    EXPECT_EQ(send(block.data()), aspi::kStatusPending);
    {
        std::unique_lock lock(mutex);
        posted.wait(lock, [&] { return signalled; });
        signalled = false;
    }
    EXPECT_EQ(block[aspi::kSrbStatus], aspi::kStatusCompleted);
    EXPECT_EQ(data, Bytes(512, 0x4D));

    block = srb();
    // Setting byte 2 of READ(10), the top byte of the LBA, gives an LBA of at least 0xFF000000.
    // The block then reports target status 2, sense key 5 at sense byte 2 and code 0x21 at byte
    // 12.
    block[aspi::kSrbCdb + 2] = 0xFF;  // past the end: the key answers CHECK CONDITION
    EXPECT_EQ(run(block), aspi::kStatusError);
    EXPECT_EQ(block[aspi::kSrbTargStat], 2);
    EXPECT_EQ(block[aspi::kSrbSenseArea + 2], 0x05);
    EXPECT_EQ(block[aspi::kSrbSenseArea + 12], 0x21);

    key->goAway();
    block = srb();
    EXPECT_EQ(run(block), aspi::kStatusError);
    // Once the key is gone the command fails at the adapter with a selection timeout.
    EXPECT_EQ(block[aspi::kSrbHaStat], aspi::kAdapterSelectionTimeout);
}

TEST_F(AspiLibraryTest, BadBlocksAreRefusedAtOnce) {
    attach('E');
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        uint8_t status;
    };
    // Each case spoils one byte of a valid block, and the send must return the refusal at once and
    // also write it into the block's status.
    const Case cases[] = {
        {"host adapter inquiry", aspi::kSrbCmd, 0, aspi::kStatusInvalidCommand},
        {"no such adapter", aspi::kSrbHaId, 1, aspi::kStatusInvalidAdapter},
        {"no such target", aspi::kSrbTarget, 1, aspi::kStatusNoDevice},
        {"a logical unit", aspi::kSrbLun, 1, aspi::kStatusNoDevice},
        {"no CDB", aspi::kSrbCdbLen, 0, aspi::kStatusInvalidSrb},
        {"CDB of 17", aspi::kSrbCdbLen, 17, aspi::kStatusInvalidSrb},
        {"both directions", aspi::kSrbFlags, 0x58, aspi::kStatusInvalidSrb},
        {"sense too long", aspi::kSrbSenseLen, 17, aspi::kStatusInvalidSrb},
        {"no event", aspi::kSrbPostProc, 0, aspi::kStatusInvalidSrb},
        {"unmapped buffer", aspi::kSrbBufPointer + 3, 0x7E, aspi::kStatusInvalidSrb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = srb();
        block[c.offset] = c.value;
        // The post field is four bytes, and zeroing only its first byte would leave a nonzero
        // address, so the whole field is cleared.
        if (c.offset == aspi::kSrbPostProc) put32(&block[c.offset], 0);
        EXPECT_EQ(send(block.data()), c.status);
        EXPECT_EQ(block[aspi::kSrbStatus], c.status);
    }
    // No refused block reached the key.
    EXPECT_EQ(key->commandCount(), 0u);
}

TEST_F(AspiLibraryTest, LoadingAndEntryPoints) {
    Libraries& libraries = pc->libraries();
    EXPECT_EQ(libraries.loadLibrary("hid.dll"), 0u);
    EXPECT_EQ(getLastError(), kErrorModNotFound);
    EXPECT_FALSE(libraries.getProcAddress(module, "GetASPI32Buffer"));
    EXPECT_EQ(getLastError(), kErrorProcNotFound);
    stack().aspi().removeEntryPoint(aspi::kSendCommand);
    EXPECT_FALSE(libraries.getProcAddress(module, aspi::kSendCommand));
    // The library is loaded once, so the first free succeeds, the second fails and entry points
    // are no longer found.
    EXPECT_EQ(stack().aspi().loadCount(), 1);
    EXPECT_TRUE(libraries.freeLibrary(module));
    EXPECT_FALSE(libraries.freeLibrary(module));
    EXPECT_FALSE(libraries.getProcAddress(module, aspi::kGetSupportInfo));

    // An XP PC offers no ASPI library, and a Win98SE one only when its description asks for it.
    SimMachine xp(Family::WinXP);
    EXPECT_EQ(xp.libraries().loadLibrary(aspi::kLibraryName), 0u);
    MachineDescription withAspi(Family::Win98SE);
    withAspi.storage.aspiLibrary = true;
    SimMachine se(withAspi);
    EXPECT_NE(se.libraries().loadLibrary(aspi::kLibraryName), 0u);
}

TEST(AddressWindow, ResolvesOnlyInsideMappings) {
    AddressWindow window;
    uint8_t a[100] = {};
    uint8_t b[8] = {};
    auto ma = window.map(a, sizeof a);
    auto mb = window.map(b, sizeof b);
    ASSERT_NE(ma.address(), 0u);
    ASSERT_NE(mb.address(), 0u);
    // resolve gives a host pointer only when the whole range lies inside one mapping: offset 10
    // with 90 bytes fits in 100, with 91 it runs over.
    EXPECT_EQ(window.resolve(ma.address(), 100), a);
    EXPECT_EQ(window.resolve(ma.address() + 10, 90), a + 10);
    EXPECT_EQ(window.resolve(ma.address() + 10, 91), nullptr);  // runs off the end
    EXPECT_EQ(window.resolve(ma.address() - 1, 1), nullptr);
    EXPECT_EQ(window.resolve(mb.address(), 8), b);
    EXPECT_EQ(window.resolve(0, 0), nullptr);
    EXPECT_EQ(window.map(nullptr, 10).address(), 0u);
    const uint32_t gone = mb.address();
    // Replacing a Mapping releases its address, leaving only ma mapped.
    mb = AddressWindow::Mapping();
    EXPECT_EQ(window.resolve(gone, 1), nullptr);
    EXPECT_EQ(window.mappedCount(), 1u);

    int sets = 0;
    auto event = window.mapEvent([&] { ++sets; });
    EXPECT_TRUE(window.isEvent(event.address()));
    EXPECT_FALSE(window.isEvent(ma.address()));
    // An event address maps no memory but can be signalled, and signalling a memory address fails.
    EXPECT_EQ(window.resolve(event.address(), 0), nullptr);
    EXPECT_TRUE(window.signal(event.address()));
    EXPECT_FALSE(window.signal(ma.address()));
    EXPECT_EQ(sets, 1);
}

TEST(AddressWindow, AddressesAreReusedOnceFreed) {
    AddressWindow window;
    std::vector<uint8_t> big(64 << 20);
    // Far more than fits at once in the window's 2 GiB, one at a time.
    for (int i = 0; i < 200; ++i) {
        auto m = window.map(big.data(), big.size());
        ASSERT_NE(m.address(), 0u) << i;
        EXPECT_EQ(window.resolve(m.address() + uint32_t(big.size()) - 1, 1), &big.back());
    }
    EXPECT_EQ(window.mappedCount(), 0u);
}

}  // namespace
}  // namespace storagetest
