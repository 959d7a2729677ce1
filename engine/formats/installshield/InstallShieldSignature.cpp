/*
 * Recognises an InstallShield file by its first eight bytes; a shorter file or any read failure
 * counts as no match.
 */
#include "engine/ArchiveEngine.h"

#include <array>
#include <cstdint>
#include <exception>

namespace loomia {

bool ArchiveEngine::isInstallShield(const std::filesystem::path& url) {
    static constexpr std::array<std::uint8_t, 8> signature{0x13, 0x5D, 0x65, 0x8C, 0x3A, 0x01, 0x02, 0x00};
    try {
        const std::vector<std::uint8_t> prefix = readPrefix(url, signature.size());
        return prefix.size() == signature.size() &&
               std::equal(prefix.begin(), prefix.end(), signature.begin());
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace loomia
