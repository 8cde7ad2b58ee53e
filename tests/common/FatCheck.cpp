/*
 * Prepares a volume for fsck.fat and reads its verdict. CopySectors cuts a volume's sectors out of
 * a disk image into a file of their own, since fsck.fat wants the volume alone. FsckRemarks and
 * FsckClusters then pick apart the text fsck.fat printed for that file. The two readers are
 * independent of each other, and each walks the whole output line by line.
 */
#include "common/FatCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zdtest {

bool CopySectors(const std::filesystem::path& from, uint64_t first, uint64_t count,
                 const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    in.seekg(static_cast<std::streamoff>(first * 512));
    // Copies in 64 KiB chunks. A chunk of all zeros is skipped with a seek instead of being
    // written, so the copy keeps the image's holes.
    std::vector<char> chunk(1 << 16);
    const std::vector<char> zeros(chunk.size(), 0);
    for (uint64_t left = count * 512; left > 0 && in && out;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        in.read(chunk.data(), static_cast<std::streamsize>(n));
        if (std::memcmp(chunk.data(), zeros.data(), n) == 0) {
            out.seekp(static_cast<std::streamoff>(n), std::ios::cur);  // sparse, as the image is
        } else {
            out.write(chunk.data(), static_cast<std::streamsize>(n));
        }
        left -= n;
    }
    const bool good = in && out;
    out.close();
    std::error_code error;
    // A copy that ends in zeros has only been seeked over at its end and would be short, so the
    // file is sized afterwards; e.g. 2048 sectors give exactly 1 MiB whatever the last chunk held.
    std::filesystem::resize_file(to, count * 512, error);
    return good && !error;
}

std::vector<std::string> FsckRemarks(const std::string& output) {
    std::vector<std::string> remarks;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // A summary line holds both " files, " and " clusters"; a line starting with "fsck.fat "
        // is the banner.
        const bool summary = line.find(" files, ") != std::string::npos &&
                             line.find(" clusters") != std::string::npos;
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || summary) continue;
        remarks.push_back(line);
    }
    return remarks;
}

bool FsckClusters(const std::string& output, uint32_t& used, uint32_t& total) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        unsigned files = 0, u = 0, t = 0;
        // The summary is parsed after the last ": ", so whatever comes before it on the line is
        // skipped; e.g. "x.img: 3 files, 12/4000 clusters" gives used 12 and total 4000. When no
        // line matches, used and total are left as they were.
        const size_t colon = line.rfind(": ");
        if (colon != std::string::npos &&
            std::sscanf(line.c_str() + colon + 2, "%u files, %u/%u clusters", &files, &u, &t) ==
                3) {
            used = u;
            total = t;
            return true;
        }
    }
    return false;
}

}  // namespace zdtest
