/*
 * Checks how the destination settings pick a free archive name in a folder, refuse unusable names
 * and folders, and keep one stored folder for packing and one for unpacking. A failure's text is
 * read through failureMessageOf and compared with the fixed German messages below. The last tests
 * cover moving an older packing key into the new one and reading a purpose from its raw string.
 */
#include "model/DestinationSettings.h"

#include "engine/ArchiveFailure.h"
#include "platform/MemorySettingsStore.h"
#include "support/FailureMessage.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using loomia::ArchiveFailure;
using loomia::DestinationSettings;
using loomia::MemorySettingsStore;
using loomia::test::failureMessageOf;
using Purpose = DestinationSettings::Purpose;
namespace fs = std::filesystem;

namespace {

// Expected user-facing failure texts, compared in full.
const std::string invalidName = "Bitte einen gültigen Archivnamen ohne /, \\ oder : eingeben.";
const std::string tooMany = "Zu viele Archive mit diesem Namen. Bitte einen anderen Archivnamen eingeben.";
const std::string unusable = "Der gespeicherte Zielordner ist nicht verfügbar oder nicht beschreibbar. Bitte "
                             "einen anderen Zielordner wählen.";

// Writes one byte, so the file exists and is not empty.
void touch(const fs::path& file) {
    std::ofstream(file).put('x');
}

} // namespace

TEST(DestinationSettings, ArchiveUrlFindsAFreeName) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string name;
        std::string extension;
        std::string expected;
    };
    // Names are trimmed, an extension already typed is dropped without regard to case, and the
    // result uses the given extension; "Fotos.tar" does not end in tar.gz, so it gets it added.
    // Any item with a taken name, whatever its case, blocks that name, and this includes folders,
    // split volumes such as .zip.001 and RAR part volumes. Numbering starts at (2) and skips taken
    // numbers, for example .7z.001 and (2) taken give (3).
    const std::vector<Case> cases = {
        {{}, {}, "  Fotos \n", "zip", "Fotos.zip"},
        {{}, {}, "Fotos.ZIP", "zip", "Fotos.zip"},
        {{}, {}, "Fotos.tar", "tar.gz", "Fotos.tar.tar.gz"},
        {{}, {}, "Fotos.TAR.gz", "tar.gz", "Fotos.tar.gz"},
        {{"fotos.zip"}, {}, "Fotos", "zip", "Fotos (2).zip"},
        {{"Fotos.zip.001"}, {}, "Fotos", "zip", "Fotos (2).zip"},
        {{"Fotos.7z.001", "Fotos (2).7z"}, {}, "Fotos", "7z", "Fotos (3).7z"},
        {{}, {"Fotos.zip"}, "Fotos", "zip", "Fotos (2).zip"},
        {{"Fotos.part1.rar"}, {}, "Fotos", "rar", "Fotos (2).rar"},
        {{"Fotos.part1.rar", "fotos (2).PART01.RAR"}, {}, "Fotos", "rar", "Fotos (3).rar"},
        // The RAR volume rule belongs to RAR alone; similar names are free.
        {{"Fotos.part1.rar", "Fotos.zipx", "Fotosalbum.zip", ".Fotos.zip"}, {}, "Fotos", "zip", "Fotos.zip"},
        {{"Fotos.part1.rar.txt"}, {}, "Fotos", "rar", "Fotos.rar"},
        {{"Übersicht.zip"}, {}, "übersicht", "zip", "übersicht (2).zip"},
    };
    // Each case gets its own empty folder, so one case's files cannot block another's names.
    for (const Case& c : cases) {
        loomia::test::TempDir folder;
        for (const auto& file : c.files) {
            touch(folder / file);
        }
        for (const auto& sub : c.folders) {
            fs::create_directory(folder / sub);
        }
        EXPECT_EQ(DestinationSettings::archiveURL(folder.path(), c.name, c.extension), folder / c.expected)
            << '"' << c.name << "\" " << c.extension;
    }
}

TEST(DestinationSettings, ArchiveUrlRefusesUnusableNames) {
    loomia::test::TempDir folder;
    // The NUL case is built with an explicit length of 3 so that the embedded zero byte stays in
    // the name; ".zip" is refused because nothing is left once the extension is dropped.
    for (const std::string& name : std::vector<std::string>{".zip", "", "  ", ".", "..", "a:b", "a/b", "a\\b",
                                                            std::string("a\0b", 3)}) {
        EXPECT_EQ(failureMessageOf([&] { DestinationSettings::archiveURL(folder.path(), name, "zip"); }),
                  invalidName)
            << name;
    }
    // A missing folder fails with the file system's error.
    EXPECT_THROW(DestinationSettings::archiveURL(folder / "missing", "Fotos", "zip"), fs::filesystem_error);
}

TEST(DestinationSettings, ArchiveUrlGivesUpAfterTenThousandNames) {
    loomia::test::TempDir folder;
    touch(folder / "Fotos.zip");
    // Together with the plain name, this takes 1 + 9,999 = 10,000 names.
    for (int number = 2; number <= 10'000; ++number) {
        touch(folder / ("Fotos (" + std::to_string(number) + ").zip"));
    }
    EXPECT_EQ(failureMessageOf([&] { DestinationSettings::archiveURL(folder.path(), "Fotos", "zip"); }),
              tooMany);
    // The limit counts names per extension, so the same base with 7z is still free.
    EXPECT_EQ(DestinationSettings::archiveURL(folder.path(), "Fotos", "7z"), folder / "Fotos.7z");
}

TEST(DestinationSettings, ValidateRefusesUnusableFolders) {
    loomia::test::TempDir folder;
    EXPECT_NO_THROW(DestinationSettings::validate(folder.path()));
    touch(folder / "file");
    // A regular file and a missing path are both refused with the same message.
    EXPECT_EQ(failureMessageOf([&] { DestinationSettings::validate(folder / "file"); }), unusable);
    EXPECT_EQ(failureMessageOf([&] { DestinationSettings::validate(folder / "missing"); }), unusable);
    // The locked-folder check runs only where the helper lets the test go on, since root could
    // write there anyway.
    if (loomia::test::rerunAsUnprivilegedUser()) {
        return; // root may read and write anything
    }
    fs::create_directory(folder / "locked");
    // Read and execute without write make the folder unusable.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(failureMessageOf([&] { DestinationSettings::validate(folder / "locked"); }), unusable);
}

TEST(DestinationSettings, SaveAndLoadPerPurpose) {
    MemorySettingsStore store;
    DestinationSettings pack(store, Purpose::pack);
    DestinationSettings unpack(store, Purpose::unpack);
    // Loading from an empty store gives no folder and writes nothing.
    EXPECT_FALSE(pack.load());
    EXPECT_FALSE(unpack.load());
    EXPECT_TRUE(store.empty());

    // Each purpose has its own key, so saving for packing leaves unpacking empty.
    pack.save("/srv/Archive");
    EXPECT_EQ(store.string("packDestinationPath"), "/srv/Archive");
    EXPECT_EQ(pack.load(), fs::path("/srv/Archive"));
    EXPECT_FALSE(unpack.load());
    unpack.save("/srv/Entpackt");
    EXPECT_EQ(store.string("unpackDestinationPath"), "/srv/Entpackt");
    EXPECT_EQ(unpack.load(), fs::path("/srv/Entpackt"));
}

TEST(DestinationSettings, OlderPackingKeyIsMigratedOnceAndKept) {
    MemorySettingsStore store;
    store.set("destinationPath", "/home/user/Alt");
    store.clearWrites();

    // The older key belongs to packing alone; unpacking ignores it and writes nothing.
    EXPECT_FALSE(DestinationSettings(store, Purpose::unpack).load());
    EXPECT_TRUE(store.writes().empty());

    DestinationSettings pack(store, Purpose::pack);
    EXPECT_EQ(pack.load(), fs::path("/home/user/Alt"));
    // The first packing load copies the older value into the new key with exactly one write and
    // keeps the older key.
    EXPECT_EQ(store.writes(), std::vector<std::string>{"packDestinationPath"});
    EXPECT_EQ(store.string("packDestinationPath"), "/home/user/Alt");
    EXPECT_EQ(store.string("destinationPath"), "/home/user/Alt");

    store.clearWrites();
    // Once the new key exists, loading does not write again.
    EXPECT_EQ(pack.load(), fs::path("/home/user/Alt"));
    EXPECT_TRUE(store.writes().empty());

    // A folder chosen later wins over the older key, which stays untouched.
    pack.save("/home/user/Neu");
    EXPECT_EQ(pack.load(), fs::path("/home/user/Neu"));
    EXPECT_EQ(store.string("destinationPath"), "/home/user/Alt");
}

TEST(DestinationSettings, PurposeRawValues) {
    EXPECT_EQ(loomia::destinationPurposeFromRaw("pack"), Purpose::pack);
    EXPECT_EQ(loomia::destinationPurposeFromRaw("unpack"), Purpose::unpack);
    // Raw values must match exactly, so a capital letter gives no purpose.
    EXPECT_FALSE(loomia::destinationPurposeFromRaw("Pack"));
}
