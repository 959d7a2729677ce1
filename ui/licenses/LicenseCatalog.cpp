/*
 * Holds the credits' fixed tables and reads licence files for them: a constant array of tool
 * groups, a document list derived from it, and a reader that accepts only names on that list.
 * groups() exposes the array as a span. documents() builds its vector on the first call and keeps
 * it for the rest of the program. read() checks the requested name against that list before
 * touching the file system, and only then loads and decodes the bytes.
 */
#include "ui/licenses/LicenseCatalog.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace loomia {

namespace {

// The holders are the tools' true rights holders.  IS3 archives are read by
// our own unshieldv3 here, which decodes PKWARE DCL data with libdynamite:
// its group names both, each with its licence.
// clang-format off
constexpr std::array<LicenseGroup, 10> licenseGroups{{
    {"rar", "RAR-Archivwerkzeuge", "RAR",
     "Alexander Roshal · RAR-Testversion und separate Leser-Lizenz", "RAR-Werkzeug-Lizenz.txt"},
    {"7zip", "7-Zip",
     "7Z, ZIP, ZIPX, ISO, GZIP, BZIP2, XZ, LZMA, EXE, CAB, WIM, MSI, JAR, WAR, IPA, APK, APPX, XPI, Android-AAR",
     "Igor Pavlov · LGPL, BSD und zusätzliche Bedingungen", "7-Zip.txt"},
    {"lzip", "Lzip", "LZIP", "Antonio Diaz Diaz · GPL", "lzip.txt"},
    {"brotli", "Brotli", "BROTLI", "Google · MIT", "brotli.txt"},
    {"zstd", "Zstandard", "ZSTD", "Meta / Yann Collet · BSD", "zstandard.txt"},
    {"lrzip", "LRZIP", "LRZIP", "Con Kolivas / Andrew Tridgell · GPL", "lrzip.txt"},
    {"cpt", "The Unarchiver / XADMaster", "CPT", "The Unarchiver contributors · LGPL", "unar.txt"},
    {"is3", "unshieldv3 / blast", "IS3", "Vantly / David Eriksson (libdynamite) · Loomia / MIT", "unshieldv3.txt"},
    {"system", "macOS-Systemprogramme",
     "ZIP, JAR, WAR, IPA, APK, APPX, XPI, TAR, PAX, CPIO, CPGZ, SPK, DMG, XIP, Apple-AAR; TAR-Inhalte komprimierter Archive",
     "Bestandteil von macOS · Lizenzbedingungen der Systemkomponenten", std::nullopt},
    {"wpress", "Loomia", "WPRESS", LicenseCatalog::copyrightNotice, std::nullopt},
}};
// clang-format on

std::vector<LicenseDocument> buildDocuments() {
    // The two overview documents always come first, ahead of the per-group documents.
    std::vector<LicenseDocument> documents{{"Alle-Lizenzen.txt", "Alle Lizenztexte"},
                                           {"Liesmich.txt", "Übersicht und Quellen"}};
    for (const LicenseGroup& group : licenseGroups) {
        // Groups without a filename, here the system and wpress groups, add no document.
        if (group.filename) {
            documents.push_back({*group.filename, group.title});
        }
    }
    // Appended last because no group's filename names it; its tool appears only in the is3 group's
    // title.
    documents.push_back({"blast.txt", "blast / Mark Adler"});
    return documents;
}

} // namespace

std::span<const LicenseGroup> LicenseCatalog::groups() {
    return licenseGroups;
}

const std::vector<LicenseDocument>& LicenseCatalog::documents() {
    // A function-local static is initialised once, even with concurrent first calls, and the
    // returned reference stays valid until exit.
    static const std::vector<LicenseDocument> list = buildDocuments();
    return list;
}

std::optional<QString> LicenseCatalog::read(const QString& filename,
                                            const std::optional<QString>& resources) {
    const std::vector<LicenseDocument>& list = documents();
    const bool listed = std::any_of(list.begin(), list.end(), [&](const LicenseDocument& document) {
        // Compared exactly against the requested name, so a path such as "../x" or a name with
        // different case matches nothing and is never opened.
        return QString::fromUtf8(document.filename.data(), qsizetype(document.filename.size())) == filename;
    });
    if (!listed || !resources) {
        return std::nullopt;
    }
    QFile file(QDir(*resources).filePath(QStringLiteral("Licenses/") + filename));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also yields nothing, rather than whatever bytes
    // arrived.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    // Stateless decoder: the whole buffer is decoded in one call, and hasError reports any invalid
    // sequence in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Latin-1 maps every byte to a character, so this fallback cannot fail; for example, a
        // lone 0xE9 byte becomes é.
        return QString::fromLatin1(bytes);
    }
    return text;
}

} // namespace loomia
