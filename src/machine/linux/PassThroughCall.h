#pragma once
// One NT SCSI pass-through request carried out with SG_IO: the block is checked as the port
// driver checks it, turned into an sg request (data direction, command, data buffer, time-out
// in milliseconds, room for sense), and the sg result is written back into the caller's block as
// the platform writes it (SCSI status, bytes moved, sense data and its length). A transport
// failure or a vanished device fails the call with the platform's error instead.
//
// The sg request is plain data, so the mapping is tested without a device.
#include <scsi/sg.h>

#include <cstdint>
#include <vector>

namespace machine::linuxhost {

class PassThroughCall {
public:
    // code is kIoctlScsiPassThrough or kIoctlScsiPassThroughDirect. The direct form's data
    // address is resolved through the address window.
    PassThroughCall(uint32_t code, const void* in, uint32_t inSize, uint32_t outSize);

    // 0 when the block may be sent; else the platform's error and nothing is to be sent.
    uint32_t error() const { return error_; }
    // The request for ioctl(SG_IO); its pointers stay valid while this object lives.
    sg_io_hdr_t& request() { return request_; }

    // Writes the result of a completed SG_IO (ioctlErrno 0) or of a failed one (its errno)
    // into out. false with the platform's error in *error when the call fails.
    bool finish(int ioctlErrno, void* out, uint32_t outSize, uint32_t* bytesReturned,
                uint32_t* error);

private:
    bool direct_ = false;
    uint32_t error_ = 0;
    std::vector<uint8_t> system_;  // the block as the system buffer holds it
    std::vector<uint8_t> sense_;
    sg_io_hdr_t request_{};
    uint32_t dataBuffer_ = 0;
    uint32_t dataLength_ = 0;
    uint8_t dataIn_ = 0;
    uint8_t senseRoom_ = 0;
    uint32_t senseOffset_ = 0;
};

// The platform's error for a failed SG_IO ioctl, and for a completed one whose transport failed
// (host and driver status); 0 when the command reached the device and came back.
uint32_t errorOfSgErrno(int error);
uint32_t errorOfSgTransport(const sg_io_hdr_t& done);

}  // namespace machine::linuxhost
