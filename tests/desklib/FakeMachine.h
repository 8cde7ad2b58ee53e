/*
 * Supplies a configurable current machine for the shell-service tests: a test sets the public
 * fields, and the code under test reaches them through machine::setCurrent. The registry is a
 * private stub whose every call fails. WithFakeMachine installs a fresh machine and clears the
 * slot when it goes.
 */
#pragma once
// A machine for the shell-service tests: a version record that can be refused, simulated files
// and a simulated shell window collection (or none).
#include <memory>

#include "machine/Machine.h"
#include "machine/sim/shell/SimFileVersions.h"
#include "machine/sim/shell/SimShellWindows.h"

class FakeMachine : public machine::Machine {
public:
    bool getVersionEx(machine::VersionRecord record, machine::OsVersionInfo& out) override {
        // With extendedFails set, an Extended request fails and leaves out untouched, while a
        // basic request still succeeds.
        if (record == machine::VersionRecord::Extended ? extendedFails : basicFails) return false;
        out = version;
        return true;
    }
    machine::Registry& registry() override { return registry_; }
    machine::FileVersions& fileVersions() override { return files; }
    // Clearing hasShell yields nullptr, not an empty collection.
    machine::ShellWindows* shellWindows() override { return hasShell ? &shell : nullptr; }

    machine::OsVersionInfo version;
    bool extendedFails = false;
    bool basicFails = false;
    machine::sim::SimFileVersions files;
    machine::sim::SimShellWindows shell;
    bool hasShell = true;

private:
    // Opening reports the key as absent, creating is denied and every other call reports an
    // invalid handle, so nothing is ever read or written.
    class EmptyRegistry : public machine::Registry {
    public:
        long openKey(machine::RegKey, const std::string&, uint32_t, machine::RegKey*) override {
            return machine::kErrorFileNotFound;
        }
        long createKey(machine::RegKey, const std::string&, machine::RegKey*) override {
            return machine::kErrorAccessDenied;
        }
        long closeKey(machine::RegKey) override { return machine::kErrorInvalidHandle; }
        long queryValue(machine::RegKey, const std::string&, uint32_t*, uint8_t*, uint32_t*) override {
            return machine::kErrorInvalidHandle;
        }
        long setValue(machine::RegKey, const std::string&, uint32_t, const uint8_t*, uint32_t) override {
            return machine::kErrorInvalidHandle;
        }
        long enumKey(machine::RegKey, uint32_t, std::string*) override {
            return machine::kErrorInvalidHandle;
        }
    } registry_;
};

// Installs a fresh FakeMachine for one test and takes it away afterwards.
class WithFakeMachine {
public:
    WithFakeMachine() : machine_(std::make_shared<FakeMachine>()) { machine::setCurrent(machine_); }
    // Installing nullptr leaves the empty machine for whatever runs next.
    ~WithFakeMachine() { machine::setCurrent(nullptr); }
    FakeMachine& operator*() { return *machine_; }
    FakeMachine* operator->() { return machine_.get(); }

private:
    std::shared_ptr<FakeMachine> machine_;
};
