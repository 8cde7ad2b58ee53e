#pragma once
// The ASPI library of the Windows 9x family ("wnaspi32.dll"): its two entry points and the
// 80-byte execute-command request block (SRB) in the library's published, packed layout.
// Addresses inside the block are 32-bit addresses of the address window (AddressWindow.h).
#include <cstddef>
#include <cstdint>

namespace machine::aspi {

inline constexpr const char* kLibraryName = "wnaspi32.dll";
inline constexpr const char* kGetSupportInfo = "GetASPI32SupportInfo";  // no argument
inline constexpr const char* kSendCommand = "SendASPI32Command";        // argument: the SRB

// Status values (SRB_Status, and bits 8-15 of the support information).
constexpr uint8_t kStatusPending = 0x00;
constexpr uint8_t kStatusCompleted = 0x01;
constexpr uint8_t kStatusAborted = 0x02;
constexpr uint8_t kStatusError = 0x04;
constexpr uint8_t kStatusInvalidCommand = 0x80;
constexpr uint8_t kStatusInvalidAdapter = 0x81;
constexpr uint8_t kStatusNoDevice = 0x82;
constexpr uint8_t kStatusInvalidSrb = 0xE0;
constexpr uint8_t kStatusNoAdapters = 0xE8;

// SRB_Cmd
constexpr uint8_t kCommandExecute = 0x02;

// SRB_Flags
constexpr uint8_t kFlagPosting = 0x01;
constexpr uint8_t kFlagDataIn = 0x08;
constexpr uint8_t kFlagDataOut = 0x10;
constexpr uint8_t kFlagEventNotify = 0x40;

// Host adapter status (SRB_HaStat) when the device did not answer.
constexpr uint8_t kAdapterSelectionTimeout = 0x11;

// The execute-command SRB.
constexpr size_t kSrbSize = 80;
constexpr size_t kSrbCmd = 0;
constexpr size_t kSrbStatus = 1;
constexpr size_t kSrbHaId = 2;
constexpr size_t kSrbFlags = 3;
constexpr size_t kSrbTarget = 8;
constexpr size_t kSrbLun = 9;
constexpr size_t kSrbBufLen = 12;      // 32-bit
constexpr size_t kSrbBufPointer = 16;  // 32-bit address
constexpr size_t kSrbSenseLen = 20;
constexpr size_t kSrbCdbLen = 21;
constexpr size_t kSrbHaStat = 22;
constexpr size_t kSrbTargStat = 23;
constexpr size_t kSrbPostProc = 24;    // 32-bit address (an event with kFlagEventNotify)
constexpr size_t kSrbCdb = 48;         // 16 bytes
constexpr size_t kSrbSenseArea = 64;   // 16 bytes
constexpr size_t kSrbSenseAreaSize = 16;

}  // namespace machine::aspi
