/*
 * Checks MemoryRegistry, an in-memory registry with Windows-style handles and error codes, both
 * through its own calls and through the readRegistryValue, writeRegistryValue and
 * createRegistryKey helpers. Each test gets a fresh registry. Keys a test keeps are pushed onto
 * open, and TearDown closes them and requires openHandleCount to be zero, so every test also
 * checks that handles are accounted for. The cases cover names that match without regard to case
 * yet keep their spelling, creation-order enumeration, the stored size of each value type, short
 * buffers, access masks, read-only roots, closed handles and concurrent writers.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "machine/MemoryRegistry.h"
#include "machine/RegistryAccess.h"

namespace machine {
namespace {

class MemoryRegistryTest : public ::testing::Test {
protected:
    // Creates or opens the key under root and records a non-fatal failure if that fails. Callers
    // push the handle onto open so TearDown closes it.
    RegKey create(RegKey root, const std::string& path) {
        RegKey key = 0;
        EXPECT_EQ(registry.createKey(root, path, &key), kErrorSuccess) << path;
        return key;
    }
    void TearDown() override {
        for (RegKey k : open) registry.closeKey(k);
        // Any handle still counted here was opened by a test but never pushed onto open or closed.
        EXPECT_EQ(registry.openHandleCount(), 0u) << "a handle was left open";
    }
    MemoryRegistry registry;
    std::vector<RegKey> open;
};

TEST_F(MemoryRegistryTest, KeysMatchWithoutRegardToCaseAndKeepTheirSpelling) {
    open.push_back(create(kHKeyLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
    RegKey key = 0;
    // A path spelled in a different case still finds the key created above.
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "software\\MICROSOFT\\windows nt\\currentversion",
                               kKeyRead, &key),
              kErrorSuccess);
    open.push_back(key);
    RegKey parent = 0;
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "Software\\Microsoft", kKeyRead, &parent),
              kErrorSuccess);
    open.push_back(parent);
    std::string name;
    // Enumeration gives back the spelling used at creation, not the spelling of the later open.
    ASSERT_EQ(registry.enumKey(parent, 0, &name), kErrorSuccess);
    EXPECT_EQ(name, "Windows NT");
    // The same key under another root is a different key.
    RegKey other = 0;
    EXPECT_EQ(registry.openKey(kHKeyCurrentUser, "SOFTWARE", kKeyRead, &other), kErrorFileNotFound);
}

TEST_F(MemoryRegistryTest, OpenFailsForMissingKeysAndBadHandles) {
    RegKey key = 0;
    EXPECT_EQ(registry.openKey(kHKeyLocalMachine, "Nowhere", kKeyRead, &key), kErrorFileNotFound);
    // A root the registry doesn't know is reported as an invalid handle, not as a missing key. A
    // null output pointer is an invalid parameter.
    EXPECT_EQ(registry.openKey(0x1234, "", kKeyRead, &key), kErrorInvalidHandle);
    EXPECT_EQ(registry.openKey(kHKeyLocalMachine, "", kKeyRead, nullptr), kErrorInvalidParameter);
    // An empty path opens the root itself and yields a handle that has to be closed like any
    // other.
    for (RegKey root : {kHKeyLocalMachine, kHKeyCurrentUser, kHKeyDynData}) {
        ASSERT_EQ(registry.openKey(root, "", kKeyRead, &key), kErrorSuccess);
        EXPECT_EQ(registry.closeKey(key), kErrorSuccess);
    }
}

TEST_F(MemoryRegistryTest, OpensRelativeToAnOpenKeyAndCreatesParents) {
    const RegKey a = create(kHKeyCurrentUser, "Software\\A");
    open.push_back(a);
    // The path is relative to the open handle a. The missing parent B is created along the way,
    // and the trailing backslash is accepted.
    open.push_back(create(a, "B\\C\\"));
    RegKey key = 0;
    // Reopening the path from the root in lower case shows that C landed under Software\A\B.
    ASSERT_EQ(registry.openKey(kHKeyCurrentUser, "Software\\a\\b\\c", kKeyRead, &key),
              kErrorSuccess);
    EXPECT_EQ(registry.closeKey(key), kErrorSuccess);
}

TEST_F(MemoryRegistryTest, EnumeratesSubkeysInCreationOrder) {
    const RegKey dsdt = create(kHKeyLocalMachine, "hardware\\acpi\\dsdt");
    open.push_back(dsdt);
    for (const char* name : {"GBT___", "AWRDACPI", "ZZ"}) open.push_back(create(dsdt, name));
    // The handle from this call is still pushed, because it refers to an open key that must be
    // closed.
    open.push_back(create(dsdt, "gbt___"));  // the existing key, not a fourth one
    std::vector<std::string> names;
    std::string name;
    uint32_t i = 0;
    long rc;
    while ((rc = registry.enumKey(dsdt, i++, &name)) == kErrorSuccess) names.push_back(name);
    EXPECT_EQ(rc, kErrorNoMoreItems);
    EXPECT_EQ(names, (std::vector<std::string>{"GBT___", "AWRDACPI", "ZZ"}));
    EXPECT_EQ(registry.enumKey(dsdt, 0, nullptr), kErrorInvalidParameter);
}

// The label doubles as the value name. stored holds the exact bytes, and so the size, that a query
// must return.
struct ValueCase {
    const char* label;
    RegistryValue value;
    std::vector<uint8_t> stored;
};

TEST_F(MemoryRegistryTest, ValuesKeepTypeAndClassicSizes) {
    // Worked example: dword 0x01020304 is stored little-endian as 4,3,2,1. multiText {"a","bc"} is
    // each string with its terminator plus one final 0, so an empty list is two zeros.
    const std::vector<ValueCase> cases = {
        {"text", RegistryValue::text("abc"), {'a', 'b', 'c', 0}},
        {"empty text", RegistryValue::text(""), {0}},
        {"dword", RegistryValue::dword(0x01020304), {4, 3, 2, 1}},
        {"multi", RegistryValue::multiText({"a", "bc"}), {'a', 0, 'b', 'c', 0, 0}},
        {"empty multi", RegistryValue::multiText({}), {0, 0}},
        {"binary", RegistryValue::binary({0, 1, 0xFF}), {0, 1, 0xFF}},
        // Text written without its terminator is stored with one.
        {"unterminated text", RegistryValue{kRegSz, {'x', 'y'}}, {'x', 'y', 0}},
        {"unterminated multi", RegistryValue{kRegMultiSz, {'a', 0, 'b'}}, {'a', 0, 'b', 0, 0}},
    };
    const RegKey key = create(kHKeyLocalMachine, "Values");
    open.push_back(key);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(registry.setValue(key, c.label, c.value.type, c.value.data.data(),
                                    static_cast<uint32_t>(c.value.data.size())),
                  kErrorSuccess);
        // The type starts at 99 so that a query which never writes the type cannot pass the check.
        uint32_t type = 99;
        uint32_t size = 0;
        ASSERT_EQ(registry.queryValue(key, c.label, &type, nullptr, &size), kErrorSuccess);
        EXPECT_EQ(type, c.value.type);
        EXPECT_EQ(size, c.stored.size());
        // The buffer is three bytes larger than needed and filled with 0xEE. The call must shrink
        // capacity to the stored size, for example 4 rather than 7 for "abc". Resizing then
        // compares only the written bytes.
        std::vector<uint8_t> data(size + 3, 0xEE);
        uint32_t capacity = static_cast<uint32_t>(data.size());
        ASSERT_EQ(registry.queryValue(key, c.label, nullptr, data.data(), &capacity), kErrorSuccess);
        EXPECT_EQ(capacity, c.stored.size());
        data.resize(capacity);
        EXPECT_EQ(data, c.stored);
    }
}

TEST_F(MemoryRegistryTest, ShortBufferGivesMoreDataAndTheNeededSizeWithoutWriting) {
    const RegKey key = create(kHKeyLocalMachine, "K");
    open.push_back(key);
    const auto v = RegistryValue::text("Service Pack 3");
    // 15 is the 14 characters of the text plus its terminator.
    ASSERT_EQ(registry.setValue(key, "CSDVersion", v.type, v.data.data(), 15), kErrorSuccess);
    // One byte too small. The call must report MoreData, set size to the 15 needed, and leave
    // every 0xAA in place.
    std::array<uint8_t, 14> buffer{};
    buffer.fill(0xAA);
    uint32_t size = buffer.size();
    EXPECT_EQ(registry.queryValue(key, "CSDVersion", nullptr, buffer.data(), &size), kErrorMoreData);
    EXPECT_EQ(size, 15u);
    for (uint8_t b : buffer) EXPECT_EQ(b, 0xAA);
    // A data buffer without a size pointer is invalid, but asking for the type alone, with both
    // pointers null, succeeds.
    EXPECT_EQ(registry.queryValue(key, "CSDVersion", nullptr, buffer.data(), nullptr),
              kErrorInvalidParameter);
    uint32_t type = 0;
    EXPECT_EQ(registry.queryValue(key, "CSDVersion", &type, nullptr, nullptr), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
}

TEST_F(MemoryRegistryTest, ValueNamesMatchWithoutRegardToCase) {
    const RegKey key = create(kHKeyLocalMachine, "K");
    open.push_back(key);
    const auto one = RegistryValue::dword(1);
    const auto two = RegistryValue::dword(2);
    ASSERT_EQ(registry.setValue(key, "HardWareKey", one.type, one.data.data(), 4), kErrorSuccess);
    // The second write names the same value in other case, so it overwrites the first and the read
    // returns 2.
    ASSERT_EQ(registry.setValue(key, "HARDWAREKEY", two.type, two.data.data(), 4), kErrorSuccess);
    RegistryValue read;
    ASSERT_EQ(readRegistryValue(registry, kHKeyLocalMachine, "k", "hardwarekey", read),
              kErrorSuccess);
    EXPECT_EQ(read.asDword(), 2u);
    EXPECT_EQ(registry.queryValue(key, "Other", nullptr, nullptr, nullptr), kErrorFileNotFound);
    // The unnamed default value is a value like any other.
    ASSERT_EQ(writeRegistryValue(registry, kHKeyLocalMachine, "K", "", RegistryValue::text("d")),
              kErrorSuccess);
    ASSERT_EQ(readRegistryValue(registry, kHKeyLocalMachine, "K", "", read), kErrorSuccess);
    EXPECT_EQ(read.asText(), "d");
}

TEST_F(MemoryRegistryTest, HandlesDoOnlyWhatTheyWereOpenedFor) {
    open.push_back(create(kHKeyLocalMachine, "K\\Sub"));
    ASSERT_EQ(writeRegistryValue(registry, kHKeyLocalMachine, "K", "v", RegistryValue::dword(7)),
              kErrorSuccess);
    const auto v = RegistryValue::dword(8);
    RegKey reader = 0;
    // A read handle may neither set values nor create subkeys under its key.
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "K", kKeyRead, &reader), kErrorSuccess);
    open.push_back(reader);
    EXPECT_EQ(registry.setValue(reader, "v", v.type, v.data.data(), 4), kErrorAccessDenied);
    RegKey created = 0;
    EXPECT_EQ(registry.createKey(reader, "New", &created), kErrorAccessDenied);

    RegKey queryOnly = 0;
    // Query-value access alone isn't enough to enumerate the subkey Sub.
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "K", kKeyQueryValue, &queryOnly), kErrorSuccess);
    open.push_back(queryOnly);
    std::string name;
    EXPECT_EQ(registry.enumKey(queryOnly, 0, &name), kErrorAccessDenied);

    RegKey writer = 0;
    // Set-value access alone can write but cannot read back.
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "K", kKeySetValue, &writer), kErrorSuccess);
    open.push_back(writer);
    EXPECT_EQ(registry.queryValue(writer, "v", nullptr, nullptr, nullptr), kErrorAccessDenied);
    EXPECT_EQ(registry.setValue(writer, "v", v.type, v.data.data(), 4), kErrorSuccess);
}

TEST_F(MemoryRegistryTest, ReadOnlyRootRefusesWritesButStillReads) {
    ASSERT_EQ(writeRegistryValue(registry, kHKeyLocalMachine, "SOFTWARE\\Seen", "v",
                                 RegistryValue::text("x")),
              kErrorSuccess);
    // The seed value is written before the root becomes read-only, so there is something to read
    // afterwards.
    registry.setReadOnly(kHKeyLocalMachine, true);

    // Both levels are missing. The refusal must not leave New behind, which the open below checks.
    EXPECT_EQ(createRegistryKey(registry, kHKeyLocalMachine, "SOFTWARE\\New\\Deeper"),
              kErrorAccessDenied);
    RegKey key = 0;
    EXPECT_EQ(registry.openKey(kHKeyLocalMachine, "SOFTWARE\\New", kKeyRead, &key),
              kErrorFileNotFound)
        << "a refused create must leave nothing behind";
    EXPECT_EQ(writeRegistryValue(registry, kHKeyLocalMachine, "SOFTWARE\\Seen", "v",
                                 RegistryValue::text("y")),
              kErrorAccessDenied);
    // Asking for all access is refused outright, while maximum allowed settles for a read handle.
    EXPECT_EQ(registry.openKey(kHKeyLocalMachine, "SOFTWARE", kKeyAllAccess, &key),
              kErrorAccessDenied);
    // Maximum allowed settles for reading.
    ASSERT_EQ(registry.openKey(kHKeyLocalMachine, "SOFTWARE\\Seen", kMaximumAllowed, &key),
              kErrorSuccess);
    open.push_back(key);
    RegistryValue read;
    ASSERT_EQ(readRegistryValue(registry, kHKeyLocalMachine, "SOFTWARE\\Seen", "v", read),
              kErrorSuccess);
    EXPECT_EQ(read.asText(), "x");
    // Other roots stay writable.
    EXPECT_EQ(createRegistryKey(registry, kHKeyCurrentUser, "Software\\New"), kErrorSuccess);
}

TEST_F(MemoryRegistryTest, ClosedHandlesAreInvalid) {
    const RegKey key = create(kHKeyCurrentUser, "K");
    EXPECT_EQ(registry.closeKey(key), kErrorSuccess);
    // A second close of the same handle fails, and so does every other call on it.
    EXPECT_EQ(registry.closeKey(key), kErrorInvalidHandle);
    EXPECT_EQ(registry.queryValue(key, "v", nullptr, nullptr, nullptr), kErrorInvalidHandle);
    std::string name;
    EXPECT_EQ(registry.enumKey(key, 0, &name), kErrorInvalidHandle);
    const auto v = RegistryValue::dword(1);
    EXPECT_EQ(registry.setValue(key, "v", v.type, v.data.data(), 4), kErrorInvalidHandle);
    // Closing a root handle succeeds and doesn't invalidate it.
    EXPECT_EQ(registry.closeKey(kHKeyLocalMachine), kErrorSuccess);  // roots stay usable
}

TEST_F(MemoryRegistryTest, ReadLeavesTheOutputAloneOnFailure) {
    RegistryValue out = RegistryValue::text("untouched");
    EXPECT_EQ(readRegistryValue(registry, kHKeyLocalMachine, "Missing", "v", out),
              kErrorFileNotFound);
    // Present exists but has no value v. Both failures, missing key and missing value, must leave
    // out as it was.
    createRegistryKey(registry, kHKeyLocalMachine, "Present");
    EXPECT_EQ(readRegistryValue(registry, kHKeyLocalMachine, "Present", "v", out),
              kErrorFileNotFound);
    EXPECT_EQ(out.asText(), "untouched");
}

// Two writers store runs of a single letter, 'a' or 'b', while the main thread reads. Every
// successful read must be one unbroken run of one letter, never a mix of the two. Reads that fail,
// such as those before the first write, are skipped.
TEST_F(MemoryRegistryTest, ConcurrentWritersAndReadersSeeWholeValues) {
    constexpr int kRounds = 500;
    auto writer = [this](char fill) {
        for (int i = 0; i < kRounds; ++i)
            writeRegistryValue(registry, kHKeyLocalMachine, "Shared", "v",
                               RegistryValue::text(std::string(1 + i % 40, fill)));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    for (int i = 0; i < kRounds; ++i) {
        RegistryValue read;
        if (readRegistryValue(registry, kHKeyLocalMachine, "Shared", "v", read) != kErrorSuccess)
            continue;
        const auto text = read.asText().value_or("?");
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << text;
    }
    a.join();
    b.join();
}

}  // namespace
}  // namespace machine
