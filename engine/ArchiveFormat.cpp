/*
 * Answers per-format questions from one fixed table of raw name, extension, split flag and stream
 * flag, indexed by the enum value. Every query except note() reads only that table; note() builds
 * the German description, first for the stream formats and then case by case.
 */
#include "engine/ArchiveFormat.h"

namespace loomia {

namespace {

struct FormatInfo {
    std::string_view raw;
    std::string_view extension;
    bool split;
    bool stream;
};

const FormatInfo& info(ArchiveFormat format) {
    // Rows must stay in the enum's declaration order and count, since info() indexes by the enum's
    // integer value without a check.
    static constexpr std::array<FormatInfo, 15> table{{
        {"RAR", "rar", true, false},
        {"7Z", "7z", true, false},
        {"ZIP", "zip", true, false},
        {"TAR", "tar", false, false},
        {"GZIP", "tar.gz", false, true},
        {"BZIP2", "tar.bz2", false, true},
        {"XZ", "tar.xz", false, true},
        {"LZIP", "tar.lz", false, true},
        {"DMG", "dmg", false, false},
        {"ISO", "iso", false, false},
        {"BROTLI", "tar.br", false, true},
        {"ZSTD", "tar.zst", false, true},
        {"LRZIP", "tar.lrz", false, true},
        {"AAR", "aar", false, false},
        {"WIM", "wim", false, false},
    }};
    return table[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view rawValue(ArchiveFormat format) {
    return info(format).raw;
}

std::optional<ArchiveFormat> archiveFormatFromRaw(std::string_view raw) {
    // A linear, case-sensitive scan over the fifteen formats, so "zip" or " ZIP" give no format.
    for (ArchiveFormat format : allArchiveFormats) {
        if (rawValue(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view fileExtension(ArchiveFormat format) {
    return info(format).extension;
}
bool canSplit(ArchiveFormat format) {
    return info(format).split;
}
bool canEncrypt(ArchiveFormat format) {
    // Reads the split flag, so password protection is offered for exactly the formats that can
    // split: RAR, 7Z and ZIP.
    return info(format).split;
}
bool isStream(ArchiveFormat format) {
    return info(format).stream;
}
bool canTuneCompression(ArchiveFormat format) {
    // True for RAR, 7Z, ZIP and the seven stream formats; TAR, DMG, ISO, AAR and WIM offer no
    // level choice.
    return canSplit(format) || isStream(format);
}

std::string note(ArchiveFormat format) {
    if (isStream(format)) {
        return "Dateien und Ordner werden in TAR gebündelt und anschließend komprimiert (." +
               std::string(fileExtension(format)) + ").";
    }
    switch (format) {
    case ArchiveFormat::dmg:
    case ArchiveFormat::iso:
        return "Erstellt ein Datenträgerabbild. Dafür wird vorübergehend zusätzlicher Speicher benötigt.";
    case ArchiveFormat::wim:
        return "Erstellt ein WIM-Abbild ohne Datenkompression (Speichermethode Copy).";
    case ArchiveFormat::aar:
        return "Apple Archive (.aar), kein Android-AAR. Ohne Passwortverschlüsselung in dieser Version.";
    case ArchiveFormat::rar:
    case ArchiveFormat::seven:
    case ArchiveFormat::zip:
        return "Unterstützt Passwortschutz und geteilte Archive.";
    // Only TAR reaches this branch: every stream format returned above, and the other formats have
    // their own cases.
    default:
        return "Ohne Passwortschutz und Aufteilung in diesem Format.";
    }
}

} // namespace loomia
