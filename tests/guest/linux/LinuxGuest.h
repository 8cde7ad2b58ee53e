#pragma once
// The guest the real Linux machine's cases share (a boot costs seconds): virtual Datakites, a
// plain USB stick of another maker and a system disk. Key 0 is the one most cases format; the
// others carry one trait or fault each and are plugged in only for their own case, alone. The
// stick and the system disk must not change in any case.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "GuestMachine.h"

namespace zdguest {

// The faults the faulty keys carry. A 16 MiB key's format writes the MBR, the boot record and
// each FAT's first sector, then the bulk of the first FAT: its 5th write.
inline constexpr uint32_t kVanishingWrite = 5;
inline constexpr uint32_t kFailingLba = 128;  // a sector of the first FAT of a 16 MiB key

class LinuxMachineGuest : public testing::Test {
protected:
    static constexpr size_t kKey = 0;
    static constexpr size_t kProtectedKey = 1;
    static constexpr size_t kVanishingKey = 2;  // pulled out during a WRITE(10)
    static constexpr size_t kFailingKey = 3;    // every write to kFailingLba fails
    static constexpr size_t kOldKey = 4;        // firmware 2.52, which this utility refuses
    static constexpr size_t kOlderNamesKey = 5;  // firmware 2.53: its disk names its flash family
    static constexpr size_t kNeverReadyKey = 6;  // not ready for good after FormatDone
    static const std::filesystem::path kGuestPlugins;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // datakite-format --device OPTIONS with no terminal; the output ends with "status=N".
    static GuestResult format(const std::string& options, As as = As::Root);
    static std::filesystem::path image(size_t key);
    static std::filesystem::path commandLog(size_t key);
    static const char* serialOf(size_t key);
    // "sdX sgN hidrawN" of a plugged key, as the guest names its nodes.
    static std::vector<std::string> nodesOf(size_t key);
    // These keys plugged in and no other, once the guest shows exactly that.
    static testing::AssertionResult present(const std::vector<size_t>& keys);
    // fsck.fat's remarks on the key's first partition (none: clean).
    static std::vector<std::string> fsckKey(size_t key = kKey);
    // How many of the application's final messages (success or an error) the output holds.
    static int finalMessages(const std::string& output);
    // A run that ended in exactly one error, this text among it, with status 1.
    static void expectOneError(const GuestResult& run, const std::string& text);
    static std::string fileBytes(const std::filesystem::path& file);
    static uint32_t firstPartition(const std::filesystem::path& image);

    static inline GuestMachine* guest_ = nullptr;

private:
    static testing::AssertionResult settle();

    static inline std::filesystem::path folder_;
    static inline std::string error_;
    static inline std::vector<bool> plugged_;
    std::string stickBefore_;
    std::string systemBefore_;
};

}  // namespace zdguest
