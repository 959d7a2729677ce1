/*
 * Checks two QueueRules helpers. volumeSize turns the split choice, a custom number and its unit
 * into a size argument, or none for unsplit output, and fails with one German message on any
 * invalid custom size. isInsideSourceFolder tells whether an output path lies within one of the
 * source folders, after links and dot segments are resolved.
 */
#include "model/QueueRules.h"
#include "engine/ArchiveFailure.h"
#include "support/FailureMessage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;
using loomia::test::failureMessageOf;
using loomia::test::TempDir;

TEST(QueueRules, VolumeSizeTable) {
    struct Case {
        ArchiveFormat format;
        const char* split;
        const char* custom;
        const char* unit;
        std::optional<std::string> size; // none with `fails` false: unsplit
        bool fails;
    };
    // A custom size allows a plus sign and leading zeros and must be a whole number from 1 to
    // 1000000. Zero, a minus sign, decimals, digit grouping, a leading space, empty text or
    // overflow all fail. For tar the custom value yields no size and no failure.
    const Case cases[] = {
        {ArchiveFormat::zip, "Nicht teilen", "0", "MB", std::nullopt, false},
        {ArchiveFormat::seven, "100 MB", "", "MB", "100m", false},
        {ArchiveFormat::rar, "1 GB", "", "MB", "1g", false},
        {ArchiveFormat::zip, "2 GB", "", "MB", "2g", false},
        {ArchiveFormat::zip, "Eigene Größe", "1000000", "MB", "1000000m", false},
        {ArchiveFormat::zip, "Eigene Größe", "+7", "GB", "7g", false},
        {ArchiveFormat::zip, "Eigene Größe", "007", "MB", "7m", false},
        {ArchiveFormat::zip, "Eigene Größe", "0", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "-5", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "1000001", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "12.5", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "1,000", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", " 5", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "", "MB", std::nullopt, true},
        {ArchiveFormat::zip, "Eigene Größe", "99999999999999999999", "MB", std::nullopt, true},
        {ArchiveFormat::tar, "Eigene Größe", "0", "MB", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.split) + " / " + c.custom);
        if (c.fails) {
            // failureMessageOf runs the call and returns the message of the failure it raised, so
            // the exact user text is compared.
            EXPECT_EQ(failureMessageOf([&] { QueueRules::volumeSize(c.format, c.split, c.custom, c.unit); }),
                      "Bitte eine gültige ganze Teilgröße größer als 0 eingeben.");
        } else {
            EXPECT_EQ(QueueRules::volumeSize(c.format, c.split, c.custom, c.unit), c.size);
        }
    }
}

TEST(QueueRules, SourceFolderTest) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a/b/inner");
    std::filesystem::create_directories(dir / "a/bc");
    loomia::test::writeFile(dir / "a/file.txt", "x");
    std::filesystem::create_directory_symlink(dir / "a/b/inner", dir / "link");
    const std::vector<std::filesystem::path> folder{dir / "a/b"};
    EXPECT_TRUE(QueueRules::isInsideSourceFolder(dir / "a/b/x.zip", folder));
    EXPECT_TRUE(QueueRules::isInsideSourceFolder(dir / "a/b/inner/x.zip", folder));
    // Folders are compared by whole path components, so a/bc is not inside a/b although it shares
    // the prefix.
    EXPECT_FALSE(QueueRules::isInsideSourceFolder(dir / "a/bc/x.zip", folder)) << "/a/b is not /a/bc";
    EXPECT_FALSE(QueueRules::isInsideSourceFolder(dir / "a/x.zip", folder));
    EXPECT_TRUE(QueueRules::isInsideSourceFolder(dir / "link/x.zip", folder))
        << "a link into the source folder";
    // Dot segments and a trailing slash in the source folder do not change the result.
    EXPECT_TRUE(QueueRules::isInsideSourceFolder(dir / "a/b/x.zip", {dir / "a/b/../b/"}));
    EXPECT_FALSE(QueueRules::isInsideSourceFolder(dir / "a/file.txt.zip", {dir / "a/file.txt"}))
        << "plain files are not tested";
    // The input itself reached through a link.
    std::filesystem::create_directory_symlink(dir / "a/b", dir / "blink");
    // A source folder given through a link is resolved as well, so the real path inside it
    // matches.
    EXPECT_TRUE(QueueRules::isInsideSourceFolder(dir / "a/b/x.zip", {dir / "blink"}));
}
