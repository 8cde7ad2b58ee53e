/*
 * Installs a simulated machine built from a MachineDescription for one test, gives access to its
 * simulated files and shell windows, and installs nullptr when destroyed. Copying is deleted, so
 * the slot is cleared only once.
 */
#pragma once
// A simulated PC installed for one test and taken away afterwards.
#include <memory>

#include "machine/sim/SimMachine.h"

class SimPC {
public:
    explicit SimPC(machine::sim::MachineDescription description = {})
        : machine_(machine::sim::SimMachine::install(std::move(description))) {}
    ~SimPC() { machine::setCurrent(nullptr); }
    SimPC(const SimPC&) = delete;
    SimPC& operator=(const SimPC&) = delete;

    machine::sim::SimMachine* operator->() { return machine_.get(); }
    machine::sim::SimFileVersions& files() { return machine_->simFileVersions(); }
    machine::sim::SimShellWindows& shell() { return machine_->simShellWindows(); }

private:
    std::shared_ptr<machine::sim::SimMachine> machine_;
};
