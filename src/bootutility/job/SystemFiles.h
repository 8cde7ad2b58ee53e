#pragma once
// The DOS system files of a start-up disk, carried as resources and copied byte for byte onto a
// freshly formatted key, in the order of the table: on an empty root directory they become its
// first entries, which the boot record's loader expects.
#include <cstdint>
#include <functional>
#include <string>

namespace bootutility::job {

struct SystemFileRow {
    uint32_t resource;  // a "BIN" resource; 0 ends the table
    char name[30];
};

inline constexpr SystemFileRow kSystemFileTable[] = {
    {212, "QORBIO.COM"},
    {213, "QORDOS.COM"},
    {211, "COMMAND.COM"},
    {0, ""},
};

// The system's file operations on a key that has just come back from a format may fail for a
// moment: each open, and each status query, is tried this often, this far apart.
constexpr int kFileAttempts = 4;
constexpr uint32_t kFileRetryMs = 500;

// Writes every file of the table into root ("E:\"), hidden only (neither system nor read-only,
// COMMAND.COM included), time stamps as the system set them. A file the system will not hide
// stays visible and the writing goes on. False at the first file that cannot be written whole;
// the files before it stay on the key. mayWrite is asked before each attempt to create a file
// and before each status change: false stops the writing at once (the drive holds another
// device now), and the result is false.
bool WriteSystemFiles(const std::string& root, const std::function<bool()>& mayWrite);

}  // namespace bootutility::job
