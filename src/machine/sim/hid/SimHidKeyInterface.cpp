/*
 * Runs the key's vendor commands carried in 63-byte HID reports. onOutputReport reads a header
 * report and, for data sent to the key, gathers later reports into receiving_ under
 * protocolMutex_. Only one such command can be collecting at a time. A complete command runs
 * through runCommand, which builds a 14-byte vendor CDB and executes it on the shared SimKey.
 * Answers leave through sendInput: first the data pieces of a command that reads from the key,
 * then one status report built by sendStatus.
 */
#include "machine/sim/hid/SimHidKeyInterface.h"

#include <algorithm>
#include <cstring>

#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/KeyIdentity.h"

namespace machine::sim {

namespace {

using namespace hidreport;

// Offsets within the 62-byte payload, which starts after the report identifier byte.
constexpr char kSignature[4] = {'T', 'O', 'R', 'M'};
constexpr size_t kHeaderPieces = 6;
constexpr size_t kHeaderSignature = 10;
constexpr size_t kHeaderDirection = 14;
constexpr size_t kHeaderParams = 16;

// The top byte is widened to uint32_t before its shift by 24. Otherwise the uint8_t would promote
// to int and the shift could overflow.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

std::string trimBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// This is a ceiling division: 0 bytes give 0 pieces, 62 give 1, 63 give 2, and 124 give 2.
uint32_t pieceCount(uint32_t dataLength) { return (dataLength + kPayloadSize - 1) / kPayloadSize; }

}  // namespace

SimHidKeyInterface::SimHidKeyInterface(std::shared_ptr<SimKey> key, HidIdentity identity,
                                       HidCapabilities capabilities)
    : SimHidDevice(std::move(identity), std::move(capabilities)), key_(std::move(key)) {}

HidCapabilities SimHidKeyInterface::keyCapabilities() {
    HidCapabilities c;
    c.caps.usagePage = 0xFF00;
    c.caps.usage = 0x01;
    c.caps.inputReportByteLength = kReportSize;
    c.caps.outputReportByteLength = kReportSize;
    c.caps.numberLinkCollectionNodes = 1;
    c.caps.numberInputValueCaps = 3;
    c.caps.numberInputDataIndices = 5;
    c.caps.numberOutputValueCaps = 1;
    c.caps.numberOutputDataIndices = 69;
    // Only page 0xFF00 carries 60 values; the other two pages carry one each.
    for (uint16_t page : {0xFF00, 0xFE00, 0xFD00}) {
        HidValueCaps v;
        v.usagePage = page;
        v.usage = 0x01;
        v.reportCount = page == 0xFF00 ? 60 : 1;
        c.inputValueCaps.push_back(v);
    }
    HidValueCaps out;
    out.usagePage = 0xFF00;
    out.usage = 0x02;
    out.reportCount = 62;
    c.outputValueCaps.push_back(out);
    return c;
}

HidIdentity SimHidKeyInterface::keyIdentity(const KeySettings& settings) {
    HidIdentity id;
    id.attributes.vendorId = kKeyVendorId;
    id.attributes.productId = kKeyProductId;
    id.attributes.versionNumber = 0x0100;
    // Only trailing spaces are removed; leading ones stay.
    id.manufacturer = trimBlanks(usbManufacturerOf(settings));
    id.product = trimBlanks(usbProductOf(settings));
    id.serial = settings.serial;
    return id;
}

bool SimHidKeyInterface::onOutputReport(const std::vector<uint8_t>& report) {
    // write already demands the declared output length, but a device built with other capabilities
    // could pass another size.
    if (report.size() != kReportSize) return false;
    const uint8_t* payload = report.data() + 1;
    std::optional<Command> ready;
    {
        std::lock_guard lock(protocolMutex_);
        if (receiving_) {
            // A piece of the data to the key.
            Command& c = *receiving_;
            // Worked case: dataLength 100 takes 62 bytes from the first piece and 38 from the
            // second. The second piece's padding is ignored.
            const size_t take = std::min<size_t>(kPayloadSize, c.dataLength - c.dataOut.size());
            c.dataOut.insert(c.dataOut.end(), payload, payload + take);
            if (c.dataOut.size() == c.dataLength) {
                ready = std::move(receiving_);
                // Moving out of an optional leaves it engaged, so the reset is needed to expect a
                // header again.
                receiving_.reset();
            }
        } else {
            Command c;
            c.code = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            c.dataLength = le32(payload + 2);
            c.fromKey = payload[kHeaderDirection] == 1;
            std::memcpy(c.params, payload + kHeaderParams, sizeof c.params);
            // The piece count must equal dataLength / 62 + 1, so dataLength 100 needs 2 and 124
            // needs 3. A length above 0x10000 is refused.
            const bool wellFormed =
                std::memcmp(payload + kHeaderSignature, kSignature, sizeof kSignature) == 0 &&
                le32(payload + kHeaderPieces) == c.dataLength / kPayloadSize + 1 &&
                payload[kHeaderDirection] <= 1 && c.dataLength <= 0x10000;
            if (!wellFormed) {
                // A malformed header is answered with status 2 and 0 bytes moved, and no data
                // pieces are awaited.
                sendStatus(c.code, kStatusMalformed, Sense::invalidFieldInCdb(), 0);
                return true;
            }
            // Only a command sending data to the key waits for more reports. Reads and data-less
            // commands run at once.
            if (!c.fromKey && c.dataLength > 0) {
                receiving_ = std::move(c);
                return true;
            }
            ready = std::move(c);
        }
    }
    // The command runs after protocolMutex_ is released.
    if (ready) runCommand(*ready);
    return true;
}

void SimHidKeyInterface::runCommand(const Command& c) {
    // The CDB is laid out as 0xFF, the code little-endian at bytes 1-2, the 7 parameters at 3-9
    // and the signature at 10-13.
    uint8_t cdb[14] = {0xFF, static_cast<uint8_t>(c.code), static_cast<uint8_t>(c.code >> 8)};
    std::memcpy(cdb + 3, c.params, sizeof c.params);
    std::memcpy(cdb + 10, kSignature, sizeof kSignature);
    // A read from the key gets a zeroed buffer of dataLength for the key to fill. A write passes
    // the collected data.
    std::vector<uint8_t> data = c.fromKey ? std::vector<uint8_t>(c.dataLength) : c.dataOut;
    DataDirection direction = DataDirection::None;
    if (c.dataLength > 0) direction = c.fromKey ? DataDirection::In : DataDirection::Out;
    const CommandResult result = key_->execute(cdb, data, direction);
    // A vanished key sends neither data nor status.
    if (result.outcome == Outcome::DeviceGone) return;  // nothing answers any more
    if (c.fromKey) {
        // Zeros are sent in place of the data so the host still receives every piece it counted.
        if (!result.good()) std::fill(data.begin(), data.end(), 0);
        for (uint32_t i = 0; i < pieceCount(c.dataLength); ++i) {
            std::vector<uint8_t> piece(kReportSize, 0);
            const size_t offset = size_t{i} * kPayloadSize;
            // The last piece carries the remaining bytes, and the rest of it stays zero: 100 bytes
            // give 62, then 38 plus 24 zeros.
            const size_t n = std::min<size_t>(kPayloadSize, data.size() - offset);
            std::copy_n(data.begin() + static_cast<ptrdiff_t>(offset), n, piece.begin() + 1);
            sendInput(std::move(piece));
        }
    }
    // The bytes-moved field reports what the key transferred, not dataLength.
    sendStatus(c.code, result.good() ? kStatusDone : kStatusFailed, result.sense,
               result.transferred);
}

void SimHidKeyInterface::sendStatus(uint16_t code, uint8_t status, const Sense& sense,
                                    uint32_t moved) {
    // Byte 0, the report identifier, stays 0.
    std::vector<uint8_t> report(kReportSize, 0);
    uint8_t* p = report.data() + 1;
    p[0] = static_cast<uint8_t>(code);
    p[1] = static_cast<uint8_t>(code >> 8);
    p[2] = status;
    p[3] = sense.key;
    p[4] = sense.asc;
    p[5] = sense.ascq;
    putLe32(p + 6, moved);
    std::memcpy(p + 10, kSignature, sizeof kSignature);
    sendInput(std::move(report));
}

}  // namespace machine::sim
