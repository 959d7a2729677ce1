/*
 * Checks the engine's value types against fixed expectations: the fifteen archive formats with
 * their raw names, extensions and capability flags, the German notes per format, the raw values of
 * actions, the defaults of a request, and how an entry normalises its path and compares. Each
 * format row is compared with the same index of allArchiveFormats, so the table also fixes the
 * declaration order. Raw-name lookups are exact, as the failing "7z", "zip" and "Pack" lookups
 * show.
 */
#include "engine/ArchiveAction.h"
#include "engine/ArchiveEntry.h"
#include "engine/ArchiveFormat.h"
#include "engine/ArchiveRequest.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

using namespace loomia;

TEST(ArchiveFormat, TableOfAllFifteenFormats) {
    // One flag stands for two capabilities: canSplit and canEncrypt are both checked against
    // split, so only RAR, 7Z and ZIP may do either. canTuneCompression is expected wherever split
    // or stream holds, e.g. TAR gives false and GZIP gives true.
    struct Row {
        ArchiveFormat format;
        const char* raw;
        const char* extension;
        bool split, stream;
    };
    const Row rows[] = {
        {ArchiveFormat::rar, "RAR", "rar", true, false},
        {ArchiveFormat::seven, "7Z", "7z", true, false},
        {ArchiveFormat::zip, "ZIP", "zip", true, false},
        {ArchiveFormat::tar, "TAR", "tar", false, false},
        {ArchiveFormat::gzip, "GZIP", "tar.gz", false, true},
        {ArchiveFormat::bzip, "BZIP2", "tar.bz2", false, true},
        {ArchiveFormat::xz, "XZ", "tar.xz", false, true},
        {ArchiveFormat::lzip, "LZIP", "tar.lz", false, true},
        {ArchiveFormat::dmg, "DMG", "dmg", false, false},
        {ArchiveFormat::iso, "ISO", "iso", false, false},
        {ArchiveFormat::brotli, "BROTLI", "tar.br", false, true},
        {ArchiveFormat::zstd, "ZSTD", "tar.zst", false, true},
        {ArchiveFormat::lrzip, "LRZIP", "tar.lrz", false, true},
        {ArchiveFormat::aar, "AAR", "aar", false, false},
        {ArchiveFormat::wim, "WIM", "wim", false, false},
    };
    // ASSERT rather than EXPECT stops the test here, so the loop below never indexes
    // allArchiveFormats past its end when the counts differ.
    ASSERT_EQ(std::size(rows), allArchiveFormats.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allArchiveFormats[i], row.format) << "declaration order";
        EXPECT_EQ(rawValue(row.format), row.raw);
        EXPECT_EQ(archiveFormatFromRaw(row.raw), row.format);
        EXPECT_EQ(fileExtension(row.format), row.extension);
        EXPECT_EQ(canSplit(row.format), row.split);
        EXPECT_EQ(canEncrypt(row.format), row.split);
        EXPECT_EQ(isStream(row.format), row.stream);
        EXPECT_EQ(canTuneCompression(row.format), row.split || row.stream);
    }
    // Extensions are not raw values: only the upper-case names in the table parse.
    EXPECT_EQ(archiveFormatFromRaw("7z"), std::nullopt);
    EXPECT_EQ(archiveFormatFromRaw("zip"), std::nullopt);
}

// The notes are German. GZIP and LRZIP share one sentence that differs only in the extension, and
// DMG and ISO share the same note.
TEST(ArchiveFormat, Notes) {
    EXPECT_EQ(note(ArchiveFormat::gzip),
              "Dateien und Ordner werden in TAR gebündelt und anschließend komprimiert (.tar.gz).");
    EXPECT_EQ(note(ArchiveFormat::lrzip),
              "Dateien und Ordner werden in TAR gebündelt und anschließend komprimiert (.tar.lrz).");
    EXPECT_EQ(note(ArchiveFormat::dmg), note(ArchiveFormat::iso));
    EXPECT_EQ(note(ArchiveFormat::wim),
              "Erstellt ein WIM-Abbild ohne Datenkompression (Speichermethode Copy).");
    EXPECT_EQ(note(ArchiveFormat::aar),
              "Apple Archive (.aar), kein Android-AAR. Ohne Passwortverschlüsselung in dieser Version.");
    EXPECT_EQ(note(ArchiveFormat::seven), "Unterstützt Passwortschutz und geteilte Archive.");
    EXPECT_EQ(note(ArchiveFormat::tar), "Ohne Passwortschutz und Aufteilung in diesem Format.");
}

// Raw values are lower case, and "Pack" does not parse. unpack must be declared before list.
TEST(ArchiveAction, RawValuesInOrder) {
    EXPECT_EQ(rawValue(ArchiveAction::pack), "pack");
    EXPECT_EQ(rawValue(ArchiveAction::test), "test");
    EXPECT_EQ(archiveActionFromRaw("unpack"), ArchiveAction::unpack);
    EXPECT_EQ(archiveActionFromRaw("Pack"), std::nullopt);
    EXPECT_LT(static_cast<int>(ArchiveAction::unpack), static_cast<int>(ArchiveAction::list));
}

// With only the action and files given, a request packs RAR with no destination, no password and
// no volume size, at compression level 3.
TEST(ArchiveRequest, Defaults) {
    const ArchiveRequest request{.action = ArchiveAction::test, .files = {"/tmp/a.zip"}};
    EXPECT_EQ(request.format, ArchiveFormat::rar);
    EXPECT_FALSE(request.destination);
    EXPECT_TRUE(request.password.empty());
    EXPECT_FALSE(request.volume);
    EXPECT_EQ(request.compression, 3);
}

// The table pins edge cases of normalisation: backslashes become slashes and a trailing slash
// goes, "./" gives an empty path but "/./" gives ".", "././a" gives "a" but "/./a" keeps "./a",
// while "a//b" and "../x" stay unchanged. The name is the last component.
TEST(ArchiveEntry, PathNormalisation) {
    struct Case {
        const char* in;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {".\\dir\\file.txt", "dir/file.txt", "file.txt"},
        {"/dir/", "dir", "dir"},
        {"./", "", ""},
        {"/./", ".", "."},
        {"././a", "a", "a"},
        {"a//b", "a//b", "b"},
        {"../x", "../x", "x"},
        {"/./a", "./a", "a"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The second and third arguments are held fixed so that only the path varies between
        // cases.
        const ArchiveEntry entry(c.in, false, std::nullopt);
        EXPECT_EQ(entry.path, c.path);
        EXPECT_EQ(entry.name(), c.name);
    }
}

// Equality needs the same id and the same other fields: b differs from a by its fresh id, and an
// entry with a's id but no size differs too. The id is an upper-case version-4 UUID. Because a
// equals c, the set holds two entries.
TEST(ArchiveEntry, IdentityAndEquality) {
    const ArchiveEntry a("x/y", false, 12);
    const ArchiveEntry b("x/y", false, 12);
    EXPECT_NE(a, b) << "each entry gets its own UUID";
    EXPECT_TRUE(std::regex_match(
        a.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    const ArchiveEntry c("x/y", false, 12, "", a.id);
    EXPECT_EQ(a, c);
    EXPECT_EQ(std::hash<ArchiveEntry>{}(a), std::hash<ArchiveEntry>{}(c));
    EXPECT_NE(a, ArchiveEntry("x/y", false, std::nullopt, "", a.id));
    std::unordered_set<ArchiveEntry> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}
