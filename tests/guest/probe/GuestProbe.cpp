// zd-guest-probe: the guest side of the guest tests. It talks to devices the way a program
// on a Linux PC does (SG_IO, hidraw, kernel uevents) and prints what came back, one line of
// hex per answer, so that the host compares it with the simulated key's own answers.
//
//   zd-guest-probe scsi DEV CDB in|out|none LENGTH [DATA]
//       status=SS sense=HEX moved=N data=HEX
//   zd-guest-probe hid DEV INPUTS REPORT...   (62-byte output reports; INPUTS input reports read)
//       in=HEX (one line per input report)
//   zd-guest-probe hidinfo DEV
//       vendor=VVVV product=PPPP name=TEXT uniq=TEXT
//   zd-guest-probe uevents SECONDS
//       ACTION@DEVPATH SUBSYSTEM=... DEVNAME=... (one line per event)
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/netlink.h>
#include <poll.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HexText.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& text) {
    Bytes b;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        b.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return b;
}

std::string hex(const unsigned char* p, size_t n) { return zdguest::hexText(p, n); }

int fail(const std::string& what) {
    std::fprintf(stderr, "zd-guest-probe: %s: %s\n", what.c_str(), std::strerror(errno));
    return 2;
}

int scsi(char** argv) {
    const Bytes cdb = fromHex(argv[3]);
    const std::string direction = argv[4];
    const size_t length = std::stoul(argv[5]);
    Bytes data = argv[6] != nullptr ? fromHex(argv[6]) : Bytes{};
    data.resize(length);
    const int fd = ::open(argv[2], O_RDWR | O_NONBLOCK);
    if (fd < 0) return fail(argv[2]);
    unsigned char sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmdp = const_cast<unsigned char*>(cdb.data());
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    io.dxfer_direction = direction == "in"    ? SG_DXFER_FROM_DEV
                         : direction == "out" ? SG_DXFER_TO_DEV
                                              : SG_DXFER_NONE;
    io.dxferp = length != 0 ? data.data() : nullptr;
    io.dxfer_len = direction == "none" ? 0 : static_cast<unsigned>(length);
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = 20000;
    if (::ioctl(fd, SG_IO, &io) != 0) return fail("SG_IO");
    ::close(fd);
    const size_t moved = io.dxfer_len - static_cast<size_t>(io.resid);
    if (io.host_status != 0) std::fprintf(stderr, "host status %u\n", io.host_status);
    std::printf("status=%02x sense=%s moved=%zu data=%s\n", io.status,
                hex(sense, io.sb_len_wr).c_str(), moved,
                direction == "in" ? hex(data.data(), moved).c_str() : "");
    return 0;
}

int hid(int argc, char** argv) {
    const int fd = ::open(argv[2], O_RDWR);
    if (fd < 0) return fail(argv[2]);
    const int inputs = std::stoi(argv[3]);
    for (int i = 4; i < argc; ++i) {
        Bytes report = fromHex(argv[i]);
        report.insert(report.begin(), 0);  // no report IDs: number 0
        if (::write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
            return fail("write");
    }
    for (int i = 0; i < inputs; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) {
            std::printf("timeout\n");
            return 1;
        }
        unsigned char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) return fail("read");
        std::printf("in=%s\n", hex(buffer, static_cast<size_t>(n)).c_str());
    }
    return 0;
}

int hidinfo(char** argv) {
    const int fd = ::open(argv[2], O_RDWR);
    if (fd < 0) return fail(argv[2]);
    hidraw_devinfo info{};
    char name[256] = {};
    char uniq[256] = {};
    if (::ioctl(fd, HIDIOCGRAWINFO, &info) != 0 ||
        ::ioctl(fd, HIDIOCGRAWNAME(sizeof name - 1), name) < 0 ||
        ::ioctl(fd, HIDIOCGRAWUNIQ(sizeof uniq - 1), uniq) < 0)
        return fail("hidraw ioctl");
    std::printf("vendor=%04x product=%04x name=%s uniq=%s\n", info.vendor & 0xFFFF,
                info.product & 0xFFFF, name, uniq);
    return 0;
}

int uevents(char** argv) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own events
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("netlink");
    std::printf("listening\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[2]));
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) != 1) continue;
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
        if (n <= 0) continue;
        buffer[n] = '\0';
        std::string line = buffer;  // ACTION@DEVPATH, then KEY=VALUE strings
        for (size_t at = std::strlen(buffer) + 1; at < static_cast<size_t>(n);
             at += std::strlen(buffer + at) + 1) {
            const std::string field = buffer + at;
            if (field.rfind("SUBSYSTEM=", 0) == 0 || field.rfind("DEVNAME=", 0) == 0)
                line += " " + field;
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "scsi" && argc >= 6) return scsi(argv);
    if (command == "hid" && argc >= 4) return hid(argc, argv);
    if (command == "hidinfo" && argc == 3) return hidinfo(argv);
    if (command == "uevents" && argc == 3) return uevents(argv);
    std::fprintf(stderr, "usage: zd-guest-probe scsi|hid|hidinfo|uevents ...\n");
    return 2;
}
