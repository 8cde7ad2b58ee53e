#include "machine/linux/UnitReady.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace machine::linuxhost {

namespace {

constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kSenseKeyNotReady = 0x02;
// A unit that answers nothing within this long is no unit to read from either.
constexpr unsigned kTimeOutMs = 5000;

// The sense key of fixed (0x70, 0x71) or descriptor (0x72, 0x73) sense data; -1 when there is
// none.
int senseKey(std::span<const uint8_t> sense) {
    if (sense.empty()) return -1;
    const uint8_t format = sense[0] & 0x7F;
    if ((format == 0x70 || format == 0x71) && sense.size() > 2) return sense[2] & 0x0F;
    if ((format == 0x72 || format == 0x73) && sense.size() > 1) return sense[1] & 0x0F;
    return -1;
}

}  // namespace

UnitReadiness readinessOf(const sg_io_hdr_t& done, std::span<const uint8_t> sense) {
    if (done.host_status != 0) return UnitReadiness::Unknown;
    if (done.status == kGood && done.sb_len_wr == 0) return UnitReadiness::Ready;
    if (done.status != kCheckCondition && done.sb_len_wr == 0) return UnitReadiness::Unknown;
    const size_t written = std::min<size_t>(done.sb_len_wr, sense.size());
    return senseKey(sense.first(written)) == kSenseKeyNotReady ? UnitReadiness::NotReady
                                                               : UnitReadiness::Unknown;
}

UnitReadiness askUnitReady(const std::string& sgNode) {
    const int fd = ::open(sgNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return UnitReadiness::Unknown;
    std::array<uint8_t, 6> cdb{};  // TEST UNIT READY: opcode 0
    std::array<uint8_t, 32> sense{};
    sg_io_hdr_t request{};
    request.interface_id = 'S';
    request.dxfer_direction = SG_DXFER_NONE;
    request.cmd_len = cdb.size();
    request.cmdp = cdb.data();
    request.mx_sb_len = sense.size();
    request.sbp = sense.data();
    request.timeout = kTimeOutMs;
    const int rc = ::ioctl(fd, SG_IO, &request);
    ::close(fd);
    return rc == 0 ? readinessOf(request, sense) : UnitReadiness::Unknown;
}

}  // namespace machine::linuxhost
