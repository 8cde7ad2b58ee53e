#pragma once
// A simulated PC with one Datakite, whose replies come from the fuzzer's input. The key answers
// every command as it always does; then a reply script replaces the start of each reply that
// carries data to the host (SCSI data or HID input report) with bytes of the input.
//
// Input of the fuzzers on this bench: one byte choosing the key (KeyVariant), one byte naming
// the command that fails (0: none), then the reply script: for each reply in turn a length byte
// L and L bytes that replace the reply's first L bytes (L = 0: the key's own reply; bytes beyond
// the reply are dropped). Once the script ends the key answers on its own.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/sim/Family.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/SimKey.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"

namespace zdfuzz {

class ReplyScript {
public:
    ReplyScript(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next entry over reply. While recording, the reply is kept in the script's form instead.
    void apply(std::span<uint8_t> reply);
    void apply(std::vector<uint8_t>& report);  // a HID report, which may also be cut short
    std::vector<uint8_t>* recording = nullptr;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct KeyVariant {
    machine::sim::Family family;
    machine::sim::KeySettings settings;
};
// The keys the first input byte chooses from (modulo their count): firmware from 2.01 to 4.30A,
// other makers' INQUIRY texts, a CD-ROM unit, a private zone and a busy status, on XP and 2000
// (the families whose records are made here as discovery makes them).
const std::vector<KeyVariant>& KeyVariants();

// The process's set-up, once: time runs fast, names and folders are the fuzzer's own, the SDK's
// log lines go nowhere (to standard error with ZD_FUZZ_VERBOSE set).
void StartFuzzing();

// Which replies the script plays: the SCSI data of the key's commands, or the input reports of
// its HID interface (the fuzzer hands the script to the interface itself).
enum class Replies { Scsi, Hid };

class SimKeyBench {
public:
    // The PC of the input's key variant with the key at E:, the input's failing command set, and
    // the rest of the input as the reply script. The input holds at least two bytes. recording:
    // see ReplyScript.
    SimKeyBench(const uint8_t* data, size_t size, std::vector<uint8_t>* recording, Replies replies);
    ~SimKeyBench();
    SimKeyBench(const SimKeyBench&) = delete;
    SimKeyBench& operator=(const SimKeyBench&) = delete;

    // The record of the key's volume as a volume arrival makes it (before validation).
    sdk::DeviceRecord VolumeRecord() const;
    // The record as discovery leaves it for an accepted key (drive, type, firmware; the ASPI
    // address on Me).
    sdk::DeviceRecord KeyRecord() const;

    // The platform type the SDK finds on this PC, as discovery hands it to the validators.
    uint32_t Platform() const;
    const std::shared_ptr<machine::sim::SimKey>& Key() const { return key_; }
    machine::sim::SimMachine& Pc() const { return *pc_; }
    ReplyScript& Script() { return script_; }

private:
    ReplyScript script_;
    std::shared_ptr<machine::sim::SimMachine> pc_;
    std::shared_ptr<machine::sim::SimKey> key_;
    uint32_t keyId_ = 0;
};

// The seed corpus of a bench fuzzer: with ZD_FUZZ_WRITE_SEEDS=<folder> set, run(input) is called
// once for every key variant with a recording script, each recorded input is written to the
// folder, and the program ends. Called from LLVMFuzzerInitialize.
using BenchRun = void (*)(const uint8_t* data, size_t size, std::vector<uint8_t>* recording);
void WriteSeedsIfAsked(BenchRun run);

}  // namespace zdfuzz

// libFuzzer's entry points of a bench fuzzer whose input run plays.
#define ZD_BENCH_FUZZER(run)                                                  \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                      \
        zdfuzz::WriteSeedsIfAsked(run);                                       \
        return 0;                                                             \
    }                                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        if (size >= 2) run(data, size, nullptr);                              \
        return 0;                                                             \
    }
