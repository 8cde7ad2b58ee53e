/*
 * Opens only the hidraw nodes the device table lists. For each, it parses the report descriptor
 * into capabilities, reads the USB parent's sysfs attributes into an Interface record, and keeps
 * the record in a handle map guarded by mutex_. Later calls get the record through find, a shared
 * pointer that keeps it alive through a concurrent close. Preparsed data are heap copies of the
 * capabilities that callers free with freePreparsedData. Reports go straight through the node's
 * descriptor.
 */
#include "machine/linux/LinuxHid.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <vector>

#include "machine/linux/LinuxStorage.h"
#include "machine/linux/ReportDescriptor.h"
#include "os/Clock.h"

namespace machine::linuxhost {

namespace {

// The blob handed out as preparsed data; dynamic_cast tells these apart from any other
// HidPreparsedData.
struct Preparsed : HidPreparsedData {
    HidCapabilities capabilities;
};

std::string attribute(udev_device* device, const char* name) {
    const char* value = device == nullptr ? nullptr : udev_device_get_sysattr_value(device, name);
    return value == nullptr ? std::string() : value;
}

// Attributes are hex text, so "1234" gives 0x1234; missing or unparsable text gives 0.
uint16_t hexOf(const std::string& text) {
    try {
        return static_cast<uint16_t>(std::stoul(text, nullptr, 16));
    } catch (...) {
        return 0;
    }
}

// The texts are ASCII or UTF-8; each byte sequence of a character becomes one UTF-16 unit
// where it fits in one.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        // Lead bytes from 0xE0 up take three bytes, from 0xC0 two, and any other byte, or a lead
        // too near the end, becomes one unit of its own value: C3 A9 gives 0x00E9.
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t n = 1;
        if (c >= 0xE0 && i + 2 < text.size()) {
            code = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = (c & 0x1F) << 6 | (text[i + 1] & 0x3F);
            n = 2;
        }
        out.push_back(static_cast<char16_t>(code));
        i += n;
    }
    return out;
}

}  // namespace

LinuxHid::~LinuxHid() = default;

Handle LinuxHid::open(const std::string& path) {
    // Paths the device table does not list as HID nodes are refused before anything is opened.
    if (!devices_.hasHid(path)) return kInvalidHandle;
    auto itf = std::make_shared<Interface>();
    itf->fd = openShared(path, O_RDWR);
    if (!itf->fd) return kInvalidHandle;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    // The size must fit the fixed value array of hidraw_report_descriptor, which holds
    // HID_MAX_DESCRIPTOR_SIZE bytes.
    if (::ioctl(*itf->fd, HIDIOCGRDESCSIZE, &size) != 0 || size <= 0 ||
        size > HID_MAX_DESCRIPTOR_SIZE)
        return kInvalidHandle;
    descriptor.size = static_cast<uint32_t>(size);
    if (::ioctl(*itf->fd, HIDIOCGRDESC, &descriptor) != 0) return kInvalidHandle;
    const auto caps = parseReportDescriptor({descriptor.value, descriptor.size});
    if (!caps) return kInvalidHandle;
    itf->capabilities = *caps;
    // Any nonzero report ID among the value caps marks the device as numbering its reports, which
    // decides whether readReport supplies a leading 0.
    for (const auto* list : {&caps->inputValueCaps, &caps->outputValueCaps, &caps->featureValueCaps})
        for (const HidValueCaps& v : *list) itf->numbered |= v.reportId != 0;

    udev* u = udev_new();
    const std::string name = std::filesystem::path(path).filename();
    // A missing context, node or USB parent leaves every attribute empty, so IDs read 0 and
    // strings stay empty without failing the open.
    udev_device* hid = u == nullptr ? nullptr : udev_device_new_from_subsystem_sysname(u, "hidraw", name.c_str());
    udev_device* usb = hid == nullptr ? nullptr
                                      : udev_device_get_parent_with_subsystem_devtype(hid, "usb", "usb_device");
    itf->attributes.vendorId = hexOf(attribute(usb, "idVendor"));
    itf->attributes.productId = hexOf(attribute(usb, "idProduct"));
    itf->attributes.versionNumber = hexOf(attribute(usb, "bcdDevice"));
    itf->manufacturer = attribute(usb, "manufacturer");
    itf->product = attribute(usb, "product");
    itf->serial = attribute(usb, "serial");
    // usb was taken from hid with get_parent and is owned by it, so only hid and the context are
    // unreffed.
    if (hid != nullptr) udev_device_unref(hid);
    if (u != nullptr) udev_unref(u);

    std::lock_guard lock(mutex_);
    const Handle handle = next_;
    // Handles go 0x2000, 0x2004, 0x2008 and so on; next_ only grows, so a closed handle is not
    // issued again.
    next_ += 4;
    open_.emplace(handle, std::move(itf));
    return handle;
}

bool LinuxHid::close(Handle handle) {
    std::lock_guard lock(mutex_);
    // Closing drops only the map's reference, and a call that already holds the record through
    // find keeps it until that call returns.
    return open_.erase(handle) != 0;
}

std::shared_ptr<LinuxHid::Interface> LinuxHid::find(Handle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

bool LinuxHid::getAttributes(Handle handle, HidAttributes& out) {
    const auto itf = find(handle);
    if (!itf) return false;
    out = itf->attributes;
    return true;
}

bool LinuxHid::string(Handle handle, std::string Interface::*text, char16_t* buffer,
                      uint32_t bytes) {
    const auto itf = find(handle);
    if (!itf || buffer == nullptr) return false;
    // The pointer to member picks the field, so the three string getters share this code.
    const std::u16string units = utf16((*itf).*text);
    // bytes is a byte count. With 10 bytes there is room for 5 units: a 7-unit string is cut to 5
    // with no terminator, and a 3-unit string gets one at index 3.
    const size_t room = bytes / sizeof(char16_t);
    const size_t n = std::min(units.size(), room);
    std::copy_n(units.begin(), n, buffer);
    if (n < room) buffer[n] = u'\0';
    return true;
}

bool LinuxHid::getManufacturerString(Handle handle, char16_t* buffer, uint32_t bytes) {
    return string(handle, &Interface::manufacturer, buffer, bytes);
}

bool LinuxHid::getProductString(Handle handle, char16_t* buffer, uint32_t bytes) {
    return string(handle, &Interface::product, buffer, bytes);
}

bool LinuxHid::getSerialNumberString(Handle handle, char16_t* buffer, uint32_t bytes) {
    return string(handle, &Interface::serial, buffer, bytes);
}

bool LinuxHid::getPreparsedData(Handle handle, HidPreparsedData** out) {
    const auto itf = find(handle);
    if (!itf || out == nullptr) return false;
    // The copy belongs to the caller until freePreparsedData and stays valid after the handle is
    // closed.
    auto* data = new Preparsed;
    data->capabilities = itf->capabilities;
    *out = data;
    return true;
}

bool LinuxHid::freePreparsedData(HidPreparsedData* data) {
    // Null or foreign blobs fail the cast and return false without being deleted.
    if (dynamic_cast<Preparsed*>(data) == nullptr) return false;
    delete data;
    return true;
}

uint32_t LinuxHid::getCaps(const HidPreparsedData* data, HidCaps& out) {
    const auto* p = dynamic_cast<const Preparsed*>(data);
    if (p == nullptr) return kHidpStatusInvalidPreparsedData;
    out = p->capabilities.caps;
    return kHidpStatusSuccess;
}

uint32_t LinuxHid::getSpecificValueCaps(HidReportType type, uint16_t usagePage,
                                        uint16_t linkCollection, uint16_t usage,
                                        HidValueCaps* caps, uint16_t* length,
                                        const HidPreparsedData* data) {
    const auto* p = dynamic_cast<const Preparsed*>(data);
    // length is zeroed so a caller that reads it after a failure sees no entries.
    if (p == nullptr) {
        if (length != nullptr) *length = 0;
        return kHidpStatusInvalidPreparsedData;
    }
    return selectValueCaps(p->capabilities, type, usagePage, linkCollection, usage, caps, length);
}

bool LinuxHid::writeReport(Handle handle, const uint8_t* report, uint32_t length,
                           uint32_t* written) {
    // written is always set, to 0 on failure, through a local when the caller passes null.
    uint32_t ignored = 0;
    if (written == nullptr) written = &ignored;
    *written = 0;
    const auto itf = find(handle);
    if (!itf || report == nullptr || length == 0) return false;
    // One write sends the whole report; a short count returns false, with written telling how much
    // went.
    const ssize_t n = ::write(*itf->fd, report, length);
    if (n < 0) return false;
    *written = static_cast<uint32_t>(n);
    return *written == length;
}

HidReadResult LinuxHid::readReport(Handle handle, uint8_t* buffer, uint32_t length,
                                   uint32_t timeoutMs, uint32_t* got) {
    uint32_t ignored = 0;
    if (got == nullptr) got = &ignored;
    *got = 0;
    const auto itf = find(handle);
    if (!itf || buffer == nullptr || length == 0) return HidReadResult::Failed;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(os::realDuration(timeoutMs));
    pollfd fd{*itf->fd, POLLIN, 0};
    // The timeout is rounded up to whole milliseconds and capped at 2^30 so it fits poll's int.
    const int ready = ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(wait.count(), 1 << 30)));
    if (ready == 0) return HidReadResult::TimedOut;
    // An error or hangup flag fails the read instead of reporting a timeout.
    if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return HidReadResult::Failed;
    std::vector<uint8_t> report(HID_MAX_DESCRIPTOR_SIZE);
    const ssize_t n = ::read(*itf->fd, report.data(), report.size());
    // EAGAIN after a ready poll counts as a timeout; end of file and any other error fail.
    if (n <= 0) return n == 0 || errno != EAGAIN ? HidReadResult::Failed : HidReadResult::TimedOut;
    // Unnumbered reports come without their 0 here; the caller expects it first.
    const size_t offset = itf->numbered ? 0 : 1;
    if (offset == 1) buffer[0] = 0;
    // The copy is cut to fit. With length 9 and an unnumbered 8-byte report the buffer gets the 0
    // plus 8 bytes, and got is 9.
    const size_t n2 = std::min<size_t>(static_cast<size_t>(n), length - offset);
    std::copy_n(report.begin(), n2, buffer + offset);
    *got = static_cast<uint32_t>(n2 + offset);
    return HidReadResult::Completed;
}

}  // namespace machine::linuxhost
