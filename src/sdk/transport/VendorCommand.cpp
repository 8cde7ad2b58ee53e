/*
 * Holds a vendor command's code, parameters and zero-filled data buffer, and assembles the command
 * block from them on each call to Cdb.
 */
#include "sdk/transport/VendorCommand.h"

#include <algorithm>

namespace sdk {

VendorCommand::VendorCommand(uint32_t dataLength, uint16_t code, uint8_t direction, uint8_t lun)
    : code_(code), data_(dataLength, 0), direction_(direction), lun_(lun) {}

VendorCdb VendorCommand::Cdb() const {
    VendorCdb cdb{};
    cdb[0] = 0xFF;
    cdb[1] = static_cast<uint8_t>(code_);
    cdb[2] = static_cast<uint8_t>(code_ >> 8);
    // The seven parameters fill bytes 3 to 9, between the code and the four trailing bytes. For
    // example, code 0x0109 gives bytes 1 and 2 as 0x09 0x01.
    std::copy(params_.begin(), params_.end(), cdb.begin() + 3);
    cdb[10] = 'T';
    cdb[11] = 'O';
    cdb[12] = 'R';
    cdb[13] = 'M';
    return cdb;
}

}  // namespace sdk
