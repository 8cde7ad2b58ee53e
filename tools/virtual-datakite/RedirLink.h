#pragma once
// The virtual Datakite on the far end of a usbredir connection: the emulator's USB controller
// speaks the protocol's guest side on a connected socket, this is the device side. One thread:
// the owner polls the socket and calls onReadable()/flush(). Commands the key served go to the
// command log after each packet.
#include <cstdint>
#include <deque>
#include <vector>

#include <usbredirparser.h>

#include "CommandLogFile.h"
#include "VirtualDatakite.h"

namespace vdk {

class RedirLink {
public:
    // fd: a connected, non-blocking stream socket; the link does not close it.
    RedirLink(int fd, VirtualDatakite& device, CommandLogFile& log);
    ~RedirLink();
    RedirLink(const RedirLink&) = delete;
    RedirLink& operator=(const RedirLink&) = delete;

    // Reads and answers what has arrived; false once the peer has gone (or broke the protocol).
    bool onReadable();
    bool wantsWrite() const;
    // Writes what is queued; false on a broken connection.
    bool flush();

    // The key is pulled out: the guest sees it leave the bus. plug() puts it back.
    void unplug();
    void plug();
    bool plugged() const { return plugged_; }

private:
    static RedirLink& self(void* priv) { return *static_cast<RedirLink*>(priv); }
    void installCallbacks();
    void announce();
    void afterPacket(const char* via);
    void sendInterruptInput();

    // Protocol callbacks (usbredirparser's C interface).
    static int readFn(void* priv, uint8_t* data, int count);
    static int writeFn(void* priv, uint8_t* data, int count);
    static void logFn(void* priv, int level, const char* msg);
    static void helloFn(void* priv, struct usb_redir_hello_header* hello);
    static void resetFn(void* priv);
    static void setConfigurationFn(void* priv, uint64_t id,
                                   struct usb_redir_set_configuration_header* h);
    static void getConfigurationFn(void* priv, uint64_t id);
    static void setAltSettingFn(void* priv, uint64_t id, struct usb_redir_set_alt_setting_header* h);
    static void getAltSettingFn(void* priv, uint64_t id, struct usb_redir_get_alt_setting_header* h);
    static void startInterruptFn(void* priv, uint64_t id,
                                 struct usb_redir_start_interrupt_receiving_header* h);
    static void stopInterruptFn(void* priv, uint64_t id,
                                struct usb_redir_stop_interrupt_receiving_header* h);
    static void cancelFn(void* priv, uint64_t id);
    static void controlFn(void* priv, uint64_t id, struct usb_redir_control_packet_header* h,
                          uint8_t* data, int length);
    static void bulkFn(void* priv, uint64_t id, struct usb_redir_bulk_packet_header* h,
                       uint8_t* data, int length);
    static void interruptFn(void* priv, uint64_t id, struct usb_redir_interrupt_packet_header* h,
                            uint8_t* data, int length);

    int fd_;
    VirtualDatakite& device_;
    CommandLogFile& log_;
    usbredirparser* parser_ = nullptr;
    bool peerGone_ = false;
    bool helloSeen_ = false;
    bool plugged_ = true;
    bool interruptStarted_ = false;
    std::deque<std::vector<uint8_t>> interruptInput_;  // before the guest asked for them
};

}  // namespace vdk
