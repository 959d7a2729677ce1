/*
 * Reads at most the first eight bytes and compares them with both RAR signatures. A short or
 * unreadable file yields fewer bytes and so matches neither.
 */
#include "tools/xad/RarSignature.h"

#include <array>
#include <fstream>
#include <string_view>

namespace loomia::xad {

bool startsWithRarSignature(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 8> head{};
    in.read(head.data(), head.size());
    const std::string_view read(head.data(), static_cast<std::size_t>(in.gcount()));
    constexpr std::string_view rar4{"Rar!\x1a\x07\x00", 7};
    constexpr std::string_view rar5{"Rar!\x1a\x07\x01\x00", 8};
    return read.starts_with(rar4) || read.starts_with(rar5);
}

} // namespace loomia::xad
