/*
 * Finds RAR 5 sets named the old way and gives lsar and unar new-style names for them.
 * continuesInNextVolume walks a RAR 5 file's headers to its end header and reads the
 * not-last-volume flag. VolumeLinks uses that flag, collects name.r00 onward with oldStyleVolumes,
 * and links the volumes as name.partN.rar in a folder from makePrivateFolder, which its destructor
 * removes.
 */
#include "tools/xad/RarVolumes.h"

#include "tools/xad/RarSignature.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace loomia::xad {

namespace {

constexpr std::uint64_t encryptionHeader = 4;
constexpr std::uint64_t endHeader = 5;
constexpr std::uint64_t hasExtraArea = 0x0001;
constexpr std::uint64_t hasDataArea = 0x0002;
constexpr std::uint64_t notLastVolume = 0x0001;

// Seven bits per byte, lowest group first, with the high bit set on every byte but the last: 0x85
// 0x01 gives 5 + (1 << 7) = 133. End of input, or a high bit still set after ten bytes, gives
// nothing.
std::optional<std::uint64_t> readVint(std::istream& in) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const int byte = in.get();
        if (byte == EOF) {
            return std::nullopt;
        }
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The old-style volumes after name.rar: name.r00, name.r01, ... in either
// letter case, as long as they follow without a gap.
std::vector<std::filesystem::path> oldStyleVolumes(const std::filesystem::path& first) {
    std::vector<std::filesystem::path> volumes{first};
    // Stops at the first number with neither .rNN nor .RNN, so a gap ends the set; at most r00 to
    // r99 follow the first volume.
    for (int number = 0; number <= 99; ++number) {
        const std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
        std::filesystem::path next;
        for (const char* letter : {"r", "R"}) {
            std::filesystem::path candidate = first;
            candidate.replace_extension(std::string(".") + letter + digits);
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) {
                next = candidate;
                break;
            }
        }
        if (next.empty()) {
            break;
        }
        volumes.push_back(std::move(next));
    }
    return volumes;
}

} // namespace

bool continuesInNextVolume(const std::filesystem::path& file) {
    if (!startsWithRarSignature(file)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // Byte 6 tells RAR 5 (1) from RAR 4 (0), whose headers are another format.
    in.seekg(6);
    if (in.get() != 0x01) {
        return false;
    }
    // Headers start after the eight-byte signature. Each holds a CRC, a size counted from the type
    // field on, then the type, the flags and the optional extra and data sizes.
    in.seekg(8);
    while (in) {
        in.ignore(4); // header CRC
        const auto size = readVint(in);
        if (!size) {
            return false;
        }
        const std::streamoff headerStart = in.tellg();
        const auto type = readVint(in);
        const auto flags = readVint(in);
        if (!type || !flags || *type == encryptionHeader) {
            return false;
        }
        std::uint64_t dataSize = 0;
        if (*flags & hasExtraArea) {
            // The extra area's size is read only to step past it; the header size already covers
            // the area itself.
            readVint(in);
        }
        if (*flags & hasDataArea) {
            dataSize = readVint(in).value_or(0);
        }
        if (*type == endHeader) {
            // In the end header the next vint holds its own flags, whose bit 0x0001 says more
            // volumes follow.
            return (readVint(in).value_or(0) & notLastVolume) != 0;
        }
        // Sizes no file can have are damage; they must not wrap the position around.
        const auto room =
            static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max() - headerStart);
        // The test is written as dataSize > room - size so that the sum itself cannot overflow. A
        // size near 2^64 ends the walk instead of seeking to a wrapped position.
        if (*size > room || dataSize > room - *size) {
            return false;
        }
        in.seekg(headerStart + static_cast<std::streamoff>(*size + dataSize));
    }
    return false;
}

std::filesystem::path makePrivateFolder(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (std::filesystem::path(base && *base ? base : "/tmp") / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

VolumeLinks::VolumeLinks(const std::filesystem::path& archive) : path_(archive) {
    if (lower(archive.extension().string()) != ".rar" || !continuesInNextVolume(archive)) {
        return;
    }
    const std::vector<std::filesystem::path> volumes = oldStyleVolumes(archive);
    // A set needs at least one .rNN beside the first volume; otherwise the archive is read as it
    // is.
    if (volumes.size() < 2) {
        return;
    }
    folder_ = makePrivateFolder("loomia-rar");
    const std::string stem = archive.stem().string();
    // part1 ... part9, or part01 ... for ten and more, as RAR names them.
    const std::size_t width = std::to_string(volumes.size()).size();
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, width - number.size(), '0');
        const std::filesystem::path link = folder_ / (stem + ".part" + number + ".rar");
        // Absolute targets keep the links valid from inside the temporary folder.
        std::filesystem::create_symlink(std::filesystem::absolute(volumes[i]), link);
        if (i == 0) {
            // Only the first link is handed to the tools; they find the others by name.
            path_ = link;
        }
    }
}

VolumeLinks::~VolumeLinks() {
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

} // namespace loomia::xad
