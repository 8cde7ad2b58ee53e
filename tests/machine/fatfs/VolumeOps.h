#pragma once
// Short forms of the file operations for tests: a file written or read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "FatImage.h"
#include "machine/fatfs/FatVolume.h"

namespace fattest {

using machine::fat::Disposition;
using machine::fat::FatVolume;
using machine::fat::FileHandle;
using machine::fat::FileStatus;
using machine::fat::OpenRequest;

// As the format job opens its files: create or truncate, write only, shared with nobody.
inline OpenRequest createForWriting() { return {Disposition::CreateAlways, false, true}; }
inline OpenRequest openForReading() { return {Disposition::OpenExisting, true, false}; }

// Creates (or empties) the file and writes data in pieces of the given sizes, the last piece
// repeated until all is written.
inline FatResult writeFile(FatVolume& volume, const std::string& name, const Bytes& data,
                           std::initializer_list<size_t> pieces = {SIZE_MAX}) {
    FileHandle file = 0;
    if (const FatResult r = volume.open(name, createForWriting(), file); r != FatResult::Ok)
        return r;
    FatResult result = FatResult::Ok;
    auto piece = pieces.begin();
    for (size_t done = 0; done < data.size() && result == FatResult::Ok;) {
        const size_t n = std::min(*piece, data.size() - done);
        result = volume.write(file, std::span(data).subspan(done, n));
        done += n;
        if (piece + 1 != pieces.end()) ++piece;
    }
    const FatResult closed = volume.close(file);
    return result != FatResult::Ok ? result : closed;
}

// The whole file as the volume reads it; result in *result.
inline Bytes readFile(FatVolume& volume, const std::string& name, FatResult* result = nullptr) {
    FileHandle file = 0;
    FatResult r = volume.open(name, openForReading(), file);
    Bytes data;
    if (r == FatResult::Ok) {
        Bytes chunk(7000);  // not a multiple of a sector
        for (uint32_t got = 1; r == FatResult::Ok && got != 0;) {
            r = volume.read(file, chunk, got);
            data.insert(data.end(), chunk.begin(), chunk.begin() + got);
        }
        volume.close(file);
    }
    if (result) *result = r;
    return data;
}

}  // namespace fattest
