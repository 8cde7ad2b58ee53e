/*
 * Asks udisks over D-Bus to unmount one mount. unmount opens a bus connection for the call and
 * turns the mount's device number into a /dev node through sysfs. It then asks the service's
 * manager for the object of that node and calls Unmount on it with user interaction turned off.
 * Any step that fails stops the chain and leaves a reason in why. The unique_ptr deleters release
 * the connection and any reply message on every path.
 */
#include "machine/linux/UdisksUnmounter.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace machine::linuxhost {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";

// Flushes outgoing messages before it closes and releases the connection.
struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Frees the error's texts when the call is done with it.
struct CallError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~CallError() { sd_bus_error_free(&error); }
    std::string text(int result) const {
        // Without a bus error, the negative return code is an errno, so -result gives its text.
        if (!sd_bus_error_is_set(&error)) return std::strerror(-result);
        return std::string(error.name) + ": " + (error.message ? error.message : "");
    }
};

int openBus(const std::string& address, Bus& out) {
    sd_bus* bus = nullptr;
    int r = 0;
    // An empty address means the system bus. Otherwise a fresh connection is set to that address,
    // marked as a bus client and started.
    if (address.empty()) {
        r = sd_bus_open_system(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r < 0) return r;
        r = sd_bus_set_address(bus, address.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    // The connection is handed over even on failure, so its deleter frees one that is only half
    // built.
    out.reset(bus);
    return r;
}

// The service's object for the device node; empty with the reason in `why` when there is none.
std::string objectOf(sd_bus* bus, const std::string& node, std::string& why) {
    CallError error;
    sd_bus_message* reply = nullptr;
    // The first dictionary names the device by its path and the second passes no options; the
    // reply is an array of object paths.
    int r = sd_bus_call_method(bus, kService, "/org/freedesktop/UDisks2/Manager",
                               "org.freedesktop.UDisks2.Manager", "ResolveDevice", &error.error,
                               &reply, "a{sv}a{sv}", 1, "path", "s", node.c_str(), 0);
    // Owns the reply so it is released on every return. The returned string is built from object
    // before that happens, which matters because object points into the reply.
    const Message owned(reply);
    if (r < 0) {
        why = "the disk service did not answer: " + error.text(r);
        return {};
    }
    const char* object = nullptr;
    r = sd_bus_message_enter_container(reply, 'a', "o");
    if (r >= 0) r = sd_bus_message_read(reply, "o", &object);
    // A result of 0 or a null path means no object came back.
    if (r <= 0 || object == nullptr) {
        why = "the disk service does not know " + node;
        return {};
    }
    return object;
}

}  // namespace

std::string blockNodeOf(uint32_t major, uint32_t minor) {
    std::error_code error;
    // The last part of the link is the kernel's name: 8:17 resolving to .../block/sdb/sdb1 gives
    // /dev/sdb1.
    const auto target = std::filesystem::read_symlink(
        "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), error);
    if (error || target.filename().empty()) return {};
    return "/dev/" + target.filename().string();
}

UdisksUnmounter::UdisksUnmounter(std::string address) : address_(std::move(address)) {}

bool UdisksUnmounter::unmount(const Mount& mount, std::string& why) {
    Bus bus;
    if (const int r = openBus(address_, bus); r < 0) {
        why = std::string("no system bus: ") + std::strerror(-r);
        return false;
    }
    const std::string node = blockNodeOf(mount.major, mount.minor);
    if (node.empty()) {
        why = "no block device " + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
        return false;
    }
    const std::string object = objectOf(bus.get(), node, why);
    if (object.empty()) return false;
    CallError error;
    // No reply is kept because none is needed. auth.no_user_interaction set to true makes the
    // service decide without asking anyone.
    const int r = sd_bus_call_method(bus.get(), kService, object.c_str(),
                                     "org.freedesktop.UDisks2.Filesystem", "Unmount",
                                     &error.error, nullptr, "a{sv}", 1,
                                     "auth.no_user_interaction", "b", 1);
    if (r >= 0) return true;
    why = error.text(r);
    return false;
}

}  // namespace machine::linuxhost
