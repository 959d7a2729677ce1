#pragma once

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace loomia {

// One tool group of the credits: which tool handles which formats under
// which licence.  Texts are the German table keys.
struct LicenseGroup {
    std::string_view id;
    std::string_view title;
    std::string_view formats;
    // The rights holders, " · ", then the licence.
    std::string_view license;
    // The file in the resource folder's "Licenses" with the group's licence text.
    std::optional<std::string_view> filename;
};

// One licence document of the resource folder's "Licenses".
struct LicenseDocument {
    std::string_view filename;
    // The German table key of the document's title.
    std::string_view title;
};

// The credits' constants and the one way to read a licence document.
class LicenseCatalog {
public:
    LicenseCatalog() = delete;

    // The 34 formats Loomia extracts, joined by " · ".
    static constexpr std::string_view extractionFormats =
        "7Z · ZIP · ZIPX · RAR · TAR · GZIP · BZIP2 · XZ · LZIP · DMG · ISO · BROTLI · ZSTD · LRZIP · LZMA · "
        "EXE · "
        "CAB · WIM · MSI · PAX · JAR · WAR · IPA · XIP · APK · APPX · XPI · WPRESS · IS3 · CPGZ · CPIO · CPT "
        "· "
        "SPK · AAR";

    // The maker's copyright notice, shown verbatim in both languages.
    static constexpr std::string_view copyrightNotice = "Copyright © 2026 Vantly";

    static std::span<const LicenseGroup> groups();
    // The two overview documents, one per group with a file, then blast's.
    static const std::vector<LicenseDocument>& documents();

    // The text of the listed document `filename` in `resources`/Licenses:
    // UTF-8, or Latin-1 when the bytes are not UTF-8.  Nothing for a name
    // that is not exactly one of `documents` (so no other file and no path
    // can be read), without a resource folder, or when the file cannot be read.
    static std::optional<QString> read(const QString& filename, const std::optional<QString>& resources);
};

} // namespace loomia
