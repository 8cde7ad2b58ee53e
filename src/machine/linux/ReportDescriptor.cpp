/*
 * Walks a HID report descriptor item by item and totals what the capability structure reports.
 * parseReportDescriptor splits the bytes into short items, each a prefix followed by 0, 1, 2 or 4
 * little-endian data bytes, and hands each item to Parser::item. Global items update g_ and local
 * items collect usages in l_. Main items either open and close collections or add a field's bits,
 * data indices and button or value capabilities, and every main item clears the locals.
 * Parser::finish turns the bit totals into byte lengths and fails if a collection is still open.
 */
#include "machine/linux/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace machine::linuxhost {

namespace {

// Global item state: it persists across main items, and push and pop save and restore it whole.
struct Globals {
    uint16_t usagePage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Local item state, reset after each main item.
struct Locals {
    std::vector<uint32_t> usages;  // single usages, in order (a 32-bit usage carries its page)
    std::optional<uint32_t> usageMin;
    std::optional<uint32_t> usageMax;
};

// Bits per report identifier for one report type; fields seen before any Report ID item are
// counted under identifier 0.
struct ReportBits {
    std::map<uint8_t, uint32_t> bits;  // by report identifier
    uint16_t longest() const {
        uint32_t most = 0;
        for (const auto& [id, n] : bits) most = std::max(most, n);
        // Rounds up to whole bytes and adds one for the identifier byte: 24 bits give 3 + 1 = 4, a
        // single bit gives 2, and no bits give 0.
        return most == 0 ? 0 : static_cast<uint16_t>((most + 7) / 8 + 1);
    }
};

class Parser {
public:
    bool item(uint8_t tag, uint8_t type, uint32_t data, uint8_t size);
    bool finish(HidCapabilities& out);

private:
    bool mainItem(uint8_t tag, uint32_t data);
    void field(HidReportType report, uint32_t flags);

    Globals g_;
    std::vector<Globals> stack_;
    Locals l_;
    std::vector<uint16_t> open_;  // the collections around the current item, innermost last
    uint16_t collections_ = 0;
    bool topSet_ = false;
    HidCapabilities caps_;
    // field indexes these by the HidReportType value, and finish reads entries 0, 1 and 2 as
    // input, output and feature, so the two orders must agree.
    ReportBits bits_[3];
};

// Sign-extends from the item's data width: 0xFF is -1 as one byte but 255 as two bytes.
int32_t signedValue(uint32_t data, uint8_t size) {
    if (size == 1) return static_cast<int8_t>(data);
    if (size == 2) return static_cast<int16_t>(data);
    return static_cast<int32_t>(data);
}

bool Parser::item(uint8_t tag, uint8_t type, uint32_t data, uint8_t size) {
    if (type == 0) return mainItem(tag, data);
    if (type == 1) {
        switch (tag) {
            case 0x0: g_.usagePage = static_cast<uint16_t>(data); break;
            case 0x1: g_.logicalMin = signedValue(data, size); break;
            // Logical Maximum is read as signed only at four bytes; a one- or two-byte maximum
            // reads unsigned, so a one-byte 0xFF is 255.
            case 0x2: g_.logicalMax = size == 4 ? signedValue(data, size) : static_cast<int32_t>(data); break;
            case 0x7: g_.reportSize = data; break;
            case 0x8: g_.reportId = static_cast<uint8_t>(data); break;
            case 0x9: g_.reportCount = data; break;
            // Push saves the whole global state. A pop with nothing pushed makes the descriptor
            // malformed.
            case 0xA: stack_.push_back(g_); break;
            case 0xB:
                if (stack_.empty()) return false;
                g_ = stack_.back();
                stack_.pop_back();
                break;
            default: break;  // physical extents, units, exponents: no capability of ours
        }
        return true;
    }
    if (type == 2) {
        // A four-byte usage carries its own page in the high half. A shorter one takes the usage
        // page in effect when the usage item is read: page 0x01 and usage 0x30 give 0x00010030.
        const uint32_t full = size == 4 ? data : (uint32_t{g_.usagePage} << 16 | data);
        if (tag == 0x0) l_.usages.push_back(full);
        else if (tag == 0x1) l_.usageMin = full;
        else if (tag == 0x2) l_.usageMax = full;
        return true;
    }
    return true;  // reserved and long items carry nothing we report
}

bool Parser::mainItem(uint8_t tag, uint32_t data) {
    switch (tag) {
        case 0x8: field(HidReportType::Input, data); break;
        case 0x9: field(HidReportType::Output, data); break;
        case 0xB: field(HidReportType::Feature, data); break;
        case 0xA:  // collection
            if (open_.empty() && !topSet_) {
                // Only the first top-level collection names the device. Its usage is the first
                // single usage, else the range minimum, else 0.
                const uint32_t usage = l_.usages.empty() ? l_.usageMin.value_or(0) : l_.usages.front();
                caps_.caps.usagePage = static_cast<uint16_t>(usage >> 16);
                caps_.caps.usage = static_cast<uint16_t>(usage);
                topSet_ = true;
            }
            // Collections are numbered in the order they open, and open_ keeps the numbers of
            // those still open.
            open_.push_back(collections_++);
            break;
        case 0xC:
            if (open_.empty()) return false;
            open_.pop_back();
            break;
        default: break;
    }
    // Every main item ends the scope of the local items, End Collection and unknown tags included.
    l_ = Locals{};
    return true;
}

void Parser::field(HidReportType report, uint32_t flags) {
    const auto index = static_cast<size_t>(report);
    // Bits are added before the constant check, so padding counts toward the report length; for
    // example, size 8 with count 3 adds 24 bits.
    bits_[index].bits[g_.reportId] += g_.reportSize * g_.reportCount;
    if ((flags & 0x01) != 0 || g_.reportCount == 0) return;  // constant: padding
    // A range whose maximum lies below its minimum is treated as no range.
    const bool isRange = l_.usageMin && l_.usageMax && *l_.usageMax >= *l_.usageMin;
    // A minimum of 1 and a maximum of 8 give 8 indices. Otherwise there is one index per single
    // usage, and at least one even when no usage was given.
    const uint32_t indices = isRange ? *l_.usageMax - *l_.usageMin + 1
                                     : std::max<uint32_t>(1, static_cast<uint32_t>(l_.usages.size()));
    // When bit 1 of the flags is clear the field is an array, which counts as buttons whatever its
    // size.
    const bool button = g_.reportSize == 1 || (flags & 0x02) == 0;  // one bit, or an array
    HidCaps& c = caps_.caps;
    uint16_t* dataIndices[] = {&c.numberInputDataIndices, &c.numberOutputDataIndices,
                               &c.numberFeatureDataIndices};
    *dataIndices[index] = static_cast<uint16_t>(*dataIndices[index] + indices);
    if (button) {
        uint16_t* buttons[] = {&c.numberInputButtonCaps, &c.numberOutputButtonCaps,
                               &c.numberFeatureButtonCaps};
        ++*buttons[index];
        return;
    }
    HidValueCaps v;
    const uint32_t first = isRange ? *l_.usageMin : l_.usages.empty() ? 0 : l_.usages.front();
    // A usage of 0, as when none was given, takes the current global page rather than its own
    // empty high half.
    v.usagePage = first != 0 ? static_cast<uint16_t>(first >> 16) : g_.usagePage;
    v.usage = static_cast<uint16_t>(first);
    v.reportId = g_.reportId;
    // The innermost open collection, or 0 outside any collection.
    v.linkCollection = open_.empty() ? 0 : open_.back();
    v.bitSize = static_cast<uint16_t>(g_.reportSize);
    v.reportCount = static_cast<uint16_t>(g_.reportCount);
    v.logicalMin = g_.logicalMin;
    v.logicalMax = g_.logicalMax;
    std::vector<HidValueCaps>* lists[] = {&caps_.inputValueCaps, &caps_.outputValueCaps,
                                          &caps_.featureValueCaps};
    lists[index]->push_back(v);
}

bool Parser::finish(HidCapabilities& out) {
    // A collection left open makes the whole descriptor malformed.
    if (!open_.empty()) return false;
    HidCaps& c = caps_.caps;
    c.inputReportByteLength = bits_[0].longest();
    c.outputReportByteLength = bits_[1].longest();
    c.featureReportByteLength = bits_[2].longest();
    c.numberLinkCollectionNodes = collections_;
    c.numberInputValueCaps = static_cast<uint16_t>(caps_.inputValueCaps.size());
    c.numberOutputValueCaps = static_cast<uint16_t>(caps_.outputValueCaps.size());
    c.numberFeatureValueCaps = static_cast<uint16_t>(caps_.featureValueCaps.size());
    out = caps_;
    return true;
}

}  // namespace

std::optional<HidCapabilities> parseReportDescriptor(std::span<const uint8_t> d) {
    Parser parser;
    for (size_t at = 0; at < d.size();) {
        const uint8_t prefix = d[at];
        if (prefix == 0xFE) {  // long item: its own length byte, no capability of ours
            // A long item needs its length and tag bytes and then that many data bytes, so a
            // length byte of 5 makes the item span 8 bytes.
            if (at + 2 >= d.size() || at + 3 + d[at + 1] > d.size()) return std::nullopt;
            at += 3 + d[at + 1];
            continue;
        }
        // Size code 3 means four data bytes, while 0, 1 and 2 mean themselves. Prefix 0x75, for
        // example, is tag 7, type 1 (global) with one data byte.
        const uint8_t size = (prefix & 3) == 3 ? 4 : prefix & 3;
        if (at + 1 + size > d.size()) return std::nullopt;
        uint32_t data = 0;
        // The data bytes are little-endian.
        for (uint8_t i = 0; i < size; ++i) data |= uint32_t{d[at + 1 + i]} << (8 * i);
        if (!parser.item(prefix >> 4, (prefix >> 2) & 3, data, size)) return std::nullopt;
        at += 1 + size;
    }
    HidCapabilities caps;
    if (!parser.finish(caps)) return std::nullopt;
    return caps;
}

}  // namespace machine::linuxhost
