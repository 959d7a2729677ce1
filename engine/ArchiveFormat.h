#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// The fifteen formats Loomia can create, in the order they are offered.
enum class ArchiveFormat {
    rar,
    seven,
    zip,
    tar,
    gzip,
    bzip,
    xz,
    lzip,
    dmg,
    iso,
    brotli,
    zstd,
    lrzip,
    aar,
    wim
};

inline constexpr std::array<ArchiveFormat, 15> allArchiveFormats{
    ArchiveFormat::rar,   ArchiveFormat::seven, ArchiveFormat::zip,    ArchiveFormat::tar,
    ArchiveFormat::gzip,  ArchiveFormat::bzip,  ArchiveFormat::xz,     ArchiveFormat::lzip,
    ArchiveFormat::dmg,   ArchiveFormat::iso,   ArchiveFormat::brotli, ArchiveFormat::zstd,
    ArchiveFormat::lrzip, ArchiveFormat::aar,   ArchiveFormat::wim};

// The name shown in both languages ("7Z", "GZIP", ...).
std::string_view rawValue(ArchiveFormat format);
// Exact match on the raw value; any other text gives no format.
std::optional<ArchiveFormat> archiveFormatFromRaw(std::string_view raw);

// Extension without a leading dot; stream formats carry "tar.xx".
std::string_view fileExtension(ArchiveFormat format);
bool canSplit(ArchiveFormat format);
bool canEncrypt(ArchiveFormat format);
// Formats that compress a TAR of the inputs.
bool isStream(ArchiveFormat format);
bool canTuneCompression(ArchiveFormat format);
// German one-line description for the options card (translated where shown).
std::string note(ArchiveFormat format);

} // namespace loomia
