/*
 * Carries one pass-through block from the caller's buffer to an SG_IO request and back. The
 * constructor copies the block and checks it. It then finds the data buffer, which for the
 * buffered form lies inside the copy and for the direct form is resolved through the address
 * window, and fills request_ with pointers into its own vectors. The caller then issues the ioctl
 * and passes its errno to finish. finish writes status, bytes moved and sense into the copy, and
 * copies out as much as the caller's buffer can hold.
 */
#include "machine/linux/PassThroughCall.h"

#include <cerrno>
#include <cstring>

#include "machine/AddressWindow.h"
#include "machine/LittleEndian.h"
#include "machine/PassThroughBlock.h"
#include "machine/ScsiPassThrough.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"

namespace machine::linuxhost {

namespace {

// Host byte values of the kernel's SCSI midlayer.
constexpr uint16_t kDidOk = 0x00;
constexpr uint16_t kDidNoConnect = 0x01;
constexpr uint16_t kDidTimeOut = 0x03;
constexpr uint16_t kDidBadTarget = 0x04;
constexpr uint16_t kDriverTimeout = 0x06;
constexpr uint16_t kDriverSense = 0x08;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kSenseRoomMax = 255;

// Any value that does not match None or Out falls out of the switch together with In and gets
// SG_DXFER_FROM_DEV.
int sgDirection(const PassThroughHeader& h) {
    switch (passThroughDirection(h)) {
        case PassThroughDirection::None: return SG_DXFER_NONE;
        case PassThroughDirection::Out: return SG_DXFER_TO_DEV;
        case PassThroughDirection::In: break;
    }
    return SG_DXFER_FROM_DEV;
}

}  // namespace

PassThroughCall::PassThroughCall(uint32_t code, const void* in, uint32_t inSize,
                                 uint32_t outSize)
    : direct_(code == kIoctlScsiPassThroughDirect) {
    // A block shorter than the header cannot be read at all, so it fails before any copy; request_
    // then stays zeroed and must not be sent.
    if (in == nullptr || inSize < spt::kHeaderSize) {
        error_ = kErrorInvalidParameter;
        return;
    }
    // Sized to the larger of the two sizes so finish can write results up to outSize into this
    // same copy; bytes past inSize start as zero.
    system_.assign(std::max(inSize, outSize), 0);
    std::memcpy(system_.data(), in, inSize);
    const PassThroughHeader h = readPassThroughHeader(system_.data());
    if (!passThroughAcceptable(h, direct_, inSize, outSize)) {
        error_ = kErrorInvalidParameter;
        return;
    }
    uint8_t* data = nullptr;
    if (h.dataTransferLength != 0) {
        // The direct form names a caller address to resolve, while the buffered form's dataBuffer
        // is an offset into the copied block.
        data = direct_ ? addressWindow().resolve(h.dataBuffer, h.dataTransferLength)
                       : system_.data() + h.dataBuffer;
        if (data == nullptr) {
            error_ = kErrorNoAccess;
            return;
        }
    }
    dataBuffer_ = h.dataBuffer;
    dataLength_ = h.dataTransferLength;
    dataIn_ = h.dataIn;
    senseRoom_ = h.senseInfoLength;
    senseOffset_ = h.senseInfoOffset;
    // 255 is the most that mx_sb_len, an unsigned char, can ask for; finish trims the sense to the
    // caller's own room.
    sense_.assign(kSenseRoomMax, 0);

    request_.interface_id = 'S';
    request_.dxfer_direction = sgDirection(h);
    request_.cmd_len = h.cdbLength;
    request_.cmdp = system_.data() + spt::kCdb;
    request_.dxfer_len = h.dataTransferLength;
    request_.dxferp = data;
    request_.mx_sb_len = static_cast<unsigned char>(sense_.size());
    request_.sbp = sense_.data();
    // For example, a time-out of 10 seconds becomes 10000 ms.
    request_.timeout = h.timeOutValue * 1000;  // seconds there, milliseconds here
}

bool PassThroughCall::finish(int ioctlErrno, void* out, uint32_t outSize,
                             uint32_t* bytesReturned, uint32_t* error) {
    *bytesReturned = 0;
    *error = ioctlErrno != 0 ? errorOfSgErrno(ioctlErrno) : errorOfSgTransport(request_);
    // On failure nothing is written to out, and *bytesReturned stays 0.
    if (*error != 0) return false;
    uint8_t* block = system_.data();
    const uint8_t status = request_.status & 0xFF;
    block[spt::kScsiStatus] = status;
    // A negative resid counts as 0. With 512 bytes asked and a resid of 12, moved is 500; a resid
    // of 512 or more gives 0.
    const int resid = request_.resid < 0 ? 0 : request_.resid;
    const uint32_t moved = resid >= static_cast<int>(dataLength_) ? 0 : dataLength_ - resid;
    putLe32(block + spt::kDataTransferLength, moved);
    uint32_t returned = spt::kHeaderSize;
    uint8_t senseLength = 0;
    const bool sensed = status == kCheckCondition || (request_.driver_status & kDriverSense) != 0;
    // Sense is copied only when the device reported it, the caller left room and sg wrote some.
    // Its length is the smaller of the caller's room and what sg wrote.
    if (sensed && senseRoom_ != 0 && request_.sb_len_wr != 0) {
        senseLength = std::min<uint8_t>(senseRoom_, request_.sb_len_wr);
        std::memcpy(block + senseOffset_, sense_.data(), senseLength);
        returned = senseOffset_ + senseLength;
    }
    block[spt::kSenseInfoLength] = senseLength;
    // Buffered data coming in lies inside the block, so the copy out must reach its end at
    // dataBuffer_ + moved. Direct data went to the resolved address, not into the block.
    if (!direct_ && dataIn_ == spt::kDataInFromDevice && dataLength_ != 0)
        returned = std::max(returned, dataBuffer_ + moved);
    // Whatever the offsets above asked for, no more than outSize bytes reach out.
    returned = std::min(returned, outSize);
    std::memcpy(out, block, returned);
    *bytesReturned = returned;
    return true;
}

// Any errno not listed becomes kErrorIoDevice.
uint32_t errorOfSgErrno(int error) {
    switch (error) {
        case ENODEV:
        case ENXIO: return kErrorDeviceNotConnected;
        case EPERM:
        case EACCES: return kErrorAccessDenied;
        case EINVAL:
        case ENOMEM: return kErrorInvalidParameter;
        case EBUSY: return kErrorSharingViolation;
        default: return kErrorIoDevice;
    }
}

// A host status not listed here fails the call. Only a clean host status goes on to the driver
// check. A SCSI status such as CHECK CONDITION is not an error here; finish writes it back
// instead.
uint32_t errorOfSgTransport(const sg_io_hdr_t& done) {
    switch (done.host_status) {
        case kDidOk: break;
        case kDidNoConnect:
        case kDidBadTarget: return kErrorDeviceNotConnected;
        case kDidTimeOut: return kErrorSemTimeout;
        default: return kErrorIoDevice;
    }
    // Only the low four bits of driver_status are compared with the timeout value.
    if ((done.driver_status & 0x0F) == kDriverTimeout) return kErrorSemTimeout;
    return 0;
}

}  // namespace machine::linuxhost
