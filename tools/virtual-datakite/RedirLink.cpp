/*
 * Connects the VirtualDatakite to an emulator over a usbredir stream on one file descriptor.
 * onReadable() feeds input to usbredirparser through readFn, and flush() writes its queued output
 * through writeFn. The parser dispatches each packet to a static callback, which recovers the link
 * from priv and answers at once from the device's control, storage or HID function. afterPacket()
 * then logs the key's commands and unplugs the device if the key has gone. The device is announced
 * only when both the peer's hello has arrived and the link is plugged, from whichever of the two
 * comes second.
 */
#include "RedirLink.h"

#include <unistd.h>
#include <usbredirparser.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vdk {

namespace {

// usbredir's endpoint index: OUT endpoints 0-15, IN endpoints 16-31.
int endpointIndex(uint8_t address) { return (address & 0x0F) | ((address & 0x80) >> 3); }

// Fills the slot for one endpoint address in usbredir's per-endpoint arrays; 0x81 maps to slot 17
// and 0x02 to slot 2.
void describeEndpoint(usb_redir_ep_info_header& info, uint8_t address, uint8_t type,
                      uint8_t interface, uint16_t packetSize, uint8_t interval) {
    const int i = endpointIndex(address);
    info.type[i] = type;
    info.interface[i] = interface;
    info.max_packet_size[i] = packetSize;
    info.interval[i] = interval;
}

}  // namespace

RedirLink::RedirLink(int fd, VirtualDatakite& device, CommandLogFile& log)
    : fd_(fd), device_(device), log_(log) {
    parser_ = usbredirparser_create();
    installCallbacks();
    // These capabilities are sent in the hello: the device version in the connect packet, max
    // packet size in the endpoint info, 64-bit packet ids, and bulk lengths over 16 bits, which
    // bulkFn reads through length_high.
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    // usbredirparser_fl_usb_host puts this parser on the side that owns the device and answers the
    // emulator's requests.
    usbredirparser_init(parser_, "virtual-datakite", caps, USB_REDIR_CAPS_SIZE,
                        usbredirparser_fl_usb_host);
}

RedirLink::~RedirLink() { usbredirparser_destroy(parser_); }

void RedirLink::installCallbacks() {
    usbredirparser& p = *parser_;
    // Setting priv to this is how each static callback's self(priv) gets back to this link.
    p.priv = this;
    p.log_func = logFn;
    p.read_func = readFn;
    p.write_func = writeFn;
    p.hello_func = helloFn;
    p.reset_func = resetFn;
    p.set_configuration_func = setConfigurationFn;
    p.get_configuration_func = getConfigurationFn;
    p.set_alt_setting_func = setAltSettingFn;
    p.get_alt_setting_func = getAltSettingFn;
    p.start_interrupt_receiving_func = startInterruptFn;
    p.stop_interrupt_receiving_func = stopInterruptFn;
    p.cancel_data_packet_func = cancelFn;
    p.control_packet_func = controlFn;
    p.bulk_packet_func = bulkFn;
    p.interrupt_packet_func = interruptFn;
}

bool RedirLink::onReadable() {
    const int r = usbredirparser_do_read(parser_);
    // False means stop: the peer has gone or the stream could not be parsed.
    return !peerGone_ && r != usbredirparser_read_parse_error;
}

bool RedirLink::wantsWrite() const { return usbredirparser_has_data_to_write(parser_) > 0; }

bool RedirLink::flush() {
    // Writes until the parser has nothing queued; a write error or a vanished peer ends it with
    // false.
    while (usbredirparser_has_data_to_write(parser_) > 0) {
        if (usbredirparser_do_write(parser_) != 0) return false;
        if (peerGone_) return false;
    }
    return true;
}

// What the device is, in the order the emulator wants it: interfaces, endpoints, then the
// device itself.
void RedirLink::announce() {
    usb_redir_interface_info_header interfaces{};
    interfaces.interface_count = 2;
    interfaces.interface[0] = usb::kStorageInterface;
    // Mass storage class, SCSI transparent command set, bulk-only transport; the HID interface
    // gets class 3, with subclass and protocol left zero.
    interfaces.interface_class[0] = 0x08;
    interfaces.interface_subclass[0] = 0x06;
    interfaces.interface_protocol[0] = 0x50;
    interfaces.interface[1] = usb::kHidInterface;
    interfaces.interface_class[1] = 0x03;
    usbredirparser_send_interface_info(parser_, &interfaces);

    usb_redir_ep_info_header endpoints{};
    // Every endpoint not described below stays marked invalid.
    std::memset(endpoints.type, usb_redir_type_invalid, sizeof endpoints.type);
    // Endpoint 0 is listed in both directions, as slot 0 and slot 16.
    describeEndpoint(endpoints, 0x00, usb_redir_type_control, 0, usb::kControlPacketSize, 0);
    describeEndpoint(endpoints, 0x80, usb_redir_type_control, 0, usb::kControlPacketSize, 0);
    describeEndpoint(endpoints, usb::kBulkIn, usb_redir_type_bulk, usb::kStorageInterface,
                     usb::kBulkPacketSize, 0);
    describeEndpoint(endpoints, usb::kBulkOut, usb_redir_type_bulk, usb::kStorageInterface,
                     usb::kBulkPacketSize, 0);
    describeEndpoint(endpoints, usb::kInterruptIn, usb_redir_type_interrupt, usb::kHidInterface,
                     usb::kInterruptPacketSize, usb::kInterruptInterval);
    describeEndpoint(endpoints, usb::kInterruptOut, usb_redir_type_interrupt, usb::kHidInterface,
                     usb::kInterruptPacketSize, usb::kInterruptInterval);
    usbredirparser_send_ep_info(parser_, &endpoints);

    usb_redir_device_connect_header connect{};
    connect.speed = usb_redir_speed_high;
    connect.vendor_id = device_.descriptors().vendorId();
    connect.product_id = device_.descriptors().productId();
    connect.device_version_bcd = device_.descriptors().deviceVersion();
    usbredirparser_send_device_connect(parser_, &connect);
}

void RedirLink::unplug() {
    if (!plugged_) return;
    plugged_ = false;
    interruptStarted_ = false;
    interruptInput_.clear();
    // No disconnect is sent to a peer that never said hello, since it was never told of the
    // device.
    if (helloSeen_) usbredirparser_send_device_disconnect(parser_);
}

void RedirLink::plug() {
    if (plugged_) return;
    plugged_ = true;
    // The key is brought back and the device reset before announcing; if no hello has come yet,
    // helloFn announces later.
    device_.key().comeBack();
    device_.reset();
    if (helloSeen_) announce();
}

void RedirLink::afterPacket(const char* via) {
    // Logging and then clearing the key's command log makes each packet's lines cover only the
    // commands that packet ran.
    log_.record(via, device_.key().commandLog());
    device_.key().clearCommandLog();
    // Either the transport saw DeviceGone or the key reports itself gone; unplug() then sends the
    // disconnect.
    if (device_.storage().keyGone() || device_.key().isGone()) unplug();
}

void RedirLink::sendInterruptInput() {
    while (auto report = device_.hid().nextInput()) interruptInput_.push_back(std::move(*report));
    while (interruptStarted_ && !interruptInput_.empty()) {
        usb_redir_interrupt_packet_header h{};
        h.endpoint = usb::kInterruptIn;
        h.status = usb_redir_success;
        std::vector<uint8_t>& report = interruptInput_.front();
        h.length = static_cast<uint16_t>(report.size());
        // Interrupt input is sent with packet id 0.
        usbredirparser_send_interrupt_packet(parser_, 0, &h, report.data(),
                                             static_cast<int>(report.size()));
        interruptInput_.pop_front();
    }
}

int RedirLink::readFn(void* priv, uint8_t* data, int count) {
    RedirLink& link = self(priv);
    const ssize_t n = ::read(link.fd_, data, static_cast<size_t>(count));
    if (n > 0) return static_cast<int>(n);
    // EAGAIN or EINTR returns 0, meaning no data for now; end of file or any other error marks the
    // peer gone and returns -1.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    link.peerGone_ = true;  // end of file: the emulator has gone
    return -1;
}

int RedirLink::writeFn(void* priv, uint8_t* data, int count) {
    RedirLink& link = self(priv);
    const ssize_t n = ::write(link.fd_, data, static_cast<size_t>(count));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EINTR) return 0;
    link.peerGone_ = true;
    return -1;
}

void RedirLink::logFn(void*, int level, const char* msg) {
    // Only messages at warning level or more severe reach standard error.
    if (level <= usbredirparser_warning) std::fprintf(stderr, "virtual-datakite: %s\n", msg);
}

void RedirLink::helloFn(void* priv, usb_redir_hello_header*) {
    RedirLink& link = self(priv);
    link.helloSeen_ = true;
    // If the device is unplugged at hello, plug() announces it later.
    if (link.plugged_) link.announce();
}

void RedirLink::resetFn(void* priv) { self(priv).device_.reset(); }

void RedirLink::setConfigurationFn(void* priv, uint64_t id,
                                   usb_redir_set_configuration_header* h) {
    RedirLink& link = self(priv);
    usb_redir_configuration_status_header status{};
    // Configurations 0 and 1 succeed; any other is stalled and reported as configuration 1.
    status.status = h->configuration <= 1 ? usb_redir_success : usb_redir_stall;
    status.configuration = h->configuration <= 1 ? h->configuration : 1;
    usbredirparser_send_configuration_status(link.parser_, id, &status);
}

void RedirLink::getConfigurationFn(void* priv, uint64_t id) {
    RedirLink& link = self(priv);
    usb_redir_configuration_status_header status{};
    status.status = usb_redir_success;
    status.configuration = 1;
    usbredirparser_send_configuration_status(link.parser_, id, &status);
}

void RedirLink::setAltSettingFn(void* priv, uint64_t id, usb_redir_set_alt_setting_header* h) {
    RedirLink& link = self(priv);
    usb_redir_alt_setting_status_header status{};
    // Interface numbers up to 1 with alternate setting 0 succeed; anything else stalls, and the
    // reply reports alt 0 either way.
    status.status = h->interface <= 1 && h->alt == 0 ? usb_redir_success : usb_redir_stall;
    status.interface = h->interface;
    status.alt = 0;
    usbredirparser_send_alt_setting_status(link.parser_, id, &status);
}

void RedirLink::getAltSettingFn(void* priv, uint64_t id, usb_redir_get_alt_setting_header* h) {
    RedirLink& link = self(priv);
    usb_redir_alt_setting_status_header status{};
    // alt stays zero from the value-initialized header; an interface number above 1 is answered as
    // invalid.
    status.status = h->interface <= 1 ? usb_redir_success : usb_redir_inval;
    status.interface = h->interface;
    usbredirparser_send_alt_setting_status(link.parser_, id, &status);
}

void RedirLink::startInterruptFn(void* priv, uint64_t id,
                                 usb_redir_start_interrupt_receiving_header* h) {
    RedirLink& link = self(priv);
    usb_redir_interrupt_receiving_status_header status{};
    status.endpoint = h->endpoint;
    // Only the interrupt IN endpoint can receive. The status is sent before any queued reports, so
    // they follow it.
    status.status = h->endpoint == usb::kInterruptIn ? usb_redir_success : usb_redir_inval;
    usbredirparser_send_interrupt_receiving_status(link.parser_, id, &status);
    if (h->endpoint == usb::kInterruptIn) {
        link.interruptStarted_ = true;
        link.sendInterruptInput();
    }
}

void RedirLink::stopInterruptFn(void* priv, uint64_t id,
                                usb_redir_stop_interrupt_receiving_header* h) {
    RedirLink& link = self(priv);
    // The status is success for any endpoint, even one that was never started.
    if (h->endpoint == usb::kInterruptIn) link.interruptStarted_ = false;
    usb_redir_interrupt_receiving_status_header status{};
    status.endpoint = h->endpoint;
    status.status = usb_redir_success;
    usbredirparser_send_interrupt_receiving_status(link.parser_, id, &status);
}

// Every packet is answered as it arrives, so there is never one left to cancel.
void RedirLink::cancelFn(void*, uint64_t) {}

void RedirLink::controlFn(void* priv, uint64_t id, usb_redir_control_packet_header* h,
                          uint8_t* data, int length) {
    RedirLink& link = self(priv);
    if (link.plugged_) {
        const ControlSetup setup{h->requesttype, h->request, h->value, h->index, h->length};
        // A null data pointer becomes an empty span regardless of length.
        const std::span<const uint8_t> out(data, data != nullptr ? static_cast<size_t>(length) : 0);
        ControlResult result = link.device_.control(setup, out);
        usb_redir_control_packet_header reply = *h;
        reply.status = result.stall ? usb_redir_stall : usb_redir_success;
        const bool in = (h->requesttype & 0x80) != 0;
        // An IN reply carries what the device returned; an OUT reply reports the setup's length as
        // taken, or 0 when stalled.
        reply.length = static_cast<uint16_t>(in ? result.data.size() : result.stall ? 0 : h->length);
        usbredirparser_send_control_packet(link.parser_, id, &reply,
                                           in ? result.data.data() : nullptr,
                                           in ? static_cast<int>(result.data.size()) : 0);
        link.afterPacket("hid");
        link.sendInterruptInput();
    }
    // The data is freed whether or not the packet was answered; while unplugged, nothing is sent
    // back.
    if (data != nullptr) usbredirparser_free_packet_data(link.parser_, data);
}

void RedirLink::bulkFn(void* priv, uint64_t id, usb_redir_bulk_packet_header* h, uint8_t* data,
                       int length) {
    RedirLink& link = self(priv);
    if (link.plugged_) {
        usb_redir_bulk_packet_header reply = *h;
        BulkOnlyStorage& storage = link.device_.storage();
        if ((h->endpoint & 0x80) != 0) {
            // The 32-bit bulk length capability splits the length in two halves: length_high 1 and
            // length 0 ask for 65536 bytes.
            const uint32_t wanted = h->length | uint32_t{h->length_high} << 16;
            BulkOnlyStorage::InReply in = storage.in(wanted);
            reply.status = in.stall ? usb_redir_stall : usb_redir_success;
            reply.length = static_cast<uint16_t>(in.data.size());
            reply.length_high = static_cast<uint16_t>(in.data.size() >> 16);
            usbredirparser_send_bulk_packet(link.parser_, id, &reply, in.data.data(),
                                            static_cast<int>(in.data.size()));
        } else {
            const std::span<const uint8_t> out(data, data != nullptr ? static_cast<size_t>(length)
                                                                     : 0);
            const bool taken = storage.out(out);
            // When the key vanished during this command, no reply is sent; afterPacket then
            // unplugs the device.
            if (!storage.keyGone()) {
                reply.status = taken ? usb_redir_success : usb_redir_stall;
                // A stalled OUT reports no bytes taken.
                if (!taken) reply.length = reply.length_high = 0;
                usbredirparser_send_bulk_packet(link.parser_, id, &reply, nullptr, 0);
            }
        }
        link.afterPacket("bot");
    }
    if (data != nullptr) usbredirparser_free_packet_data(link.parser_, data);
}

void RedirLink::interruptFn(void* priv, uint64_t id, usb_redir_interrupt_packet_header* h,
                            uint8_t* data, int length) {
    RedirLink& link = self(priv);
    // Only packets for the interrupt OUT endpoint are handled; others are freed without a reply.
    if (link.plugged_ && h->endpoint == usb::kInterruptOut) {
        const std::span<const uint8_t> out(data, data != nullptr ? static_cast<size_t>(length) : 0);
        usb_redir_interrupt_packet_header reply = *h;
        // A report of the wrong length stalls; any input the key queued in response is pushed out
        // right after.
        reply.status = link.device_.hid().output(out) ? usb_redir_success : usb_redir_stall;
        usbredirparser_send_interrupt_packet(link.parser_, id, &reply, nullptr, 0);
        link.afterPacket("hid");
        link.sendInterruptInput();
    }
    if (data != nullptr) usbredirparser_free_packet_data(link.parser_, data);
}

}  // namespace vdk
