#pragma once
// Files on the machine's drives as a program reads them: open by path ("E:\serial"), read in
// sequence, close. Handles of this service are its own.
#include <cstdint>
#include <string>

#include "machine/Handle.h"

namespace machine {

class Files {
public:
    virtual ~Files() = default;

    // Opens an existing file for reading; kInvalidHandle when there is none (or its drive
    // cannot be read).
    virtual Handle openFileForReading(const std::string& path) = 0;
    // Reads up to length bytes from the current position; *read is 0 at the end of the file.
    virtual bool readFile(Handle handle, uint8_t* buffer, uint32_t length, uint32_t* read) = 0;
    virtual bool closeFile(Handle handle) = 0;
};

}  // namespace machine
