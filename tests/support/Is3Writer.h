#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loomia::test {

// One file for an InstallShield 3 archive made by a test.
struct Is3TestFile {
    std::string folder; // CP1252 bytes, "\" between levels, empty for the top
    std::string name;   // CP1252 bytes
    std::string data;
    bool compressed = true;                                  // a DCL stream; false: stored as is
    std::uint16_t dosDate = (2001 - 1980) << 9 | 2 << 5 | 3; // 2001-02-03
    std::uint16_t dosTime = 4 << 11 | 5 << 5 | 6 / 2;        // 04:05:06
};

// Offsets of the written archive, for tests that damage it on purpose.
struct Is3Layout {
    std::size_t tocOffset = 0;
    std::vector<std::size_t> fileRecordOffsets;
};

// An archive in the layout unshieldv3 reads: 255-byte header, the data of
// each file in turn, then the folder records and the file records.
std::string buildIs3(const std::vector<Is3TestFile>& files, Is3Layout* layout = nullptr);

// Little-endian stores into an archive made above.
void putU16(std::string& bytes, std::size_t at, std::uint16_t value);
void putU32(std::string& bytes, std::size_t at, std::uint32_t value);

} // namespace loomia::test
