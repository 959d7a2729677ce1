#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loomia::test {

// One entry of a test RAR archive.  Data is stored uncompressed.
struct Rar5Entry {
    std::string name; // "/"-separated
    std::string data;
    bool directory = false;
    std::uint32_t modified = 1700000000; // seconds since 1970
};

struct Rar5Options {
    // Non-empty: every file's data is AES-256-CBC encrypted with this password.
    std::string password;
    // Also encrypt the headers (names are then hidden without the password).
    bool encryptHeaders = false;
    // Binary logarithm of the PBKDF2 iteration count.  Small values keep the
    // tests fast; readers accept any count up to 24.
    std::uint8_t kdfLog2 = 10;
    // For makeRar5Volumes: at most this many bytes of file data per volume.
    std::size_t volumeDataSize = 0;
};

// The bytes of a single-volume RAR 5 archive holding the entries, written
// after the public RAR 5.0 format description: signature, main header, one
// file header per entry (stored method, data CRC32), end-of-archive header.
std::string makeRar5(const std::vector<Rar5Entry>& entries, const Rar5Options& options = {});

// The volumes of a multi-volume set (volume flags and numbers in the main
// headers, file data split across volumes with the continuation flags).
// Encrypted headers are not written in volumes.
std::vector<std::string> makeRar5Volumes(const std::vector<Rar5Entry>& entries, const Rar5Options& options);

} // namespace loomia::test
