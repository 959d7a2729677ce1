// Volume sets, extraction folders, the Trash selection and the produced
// output, on real temporary folders.
#include "engine/ArchiveFailure.h"
#include "engine/volumes/ArchiveInputs.h"
#include "engine/volumes/ArchiveOutput.h"
#include "engine/volumes/CompletedInputs.h"
#include "support/FailureMessage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

using Paths = std::vector<fs::path>;

// Only existence matters, so every file gets the same one-byte content.
void touch(const TempDir& dir, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        writeFile(dir / name, "x");
    }
}

// Reduces results to file names, so comparisons ignore order and folder.
std::set<std::string> names(const Paths& paths) {
    std::set<std::string> result;
    for (const fs::path& path : paths) {
        result.insert(path.filename().string());
    }
    return result;
}

// True only for a non-empty list whose every entry is an existing file with an accepted name,
// matched without regard to case. One plain file spoils the list, and a folder named like an
// archive, a missing file, a relative path and the tbz and r1 endings are all refused.
TEST(ShouldExtract, NeedsExistingArchiveFilesOnly) {
    TempDir dir;
    touch(dir, {"notes.txt", "a.R01", "backup.wpress", "set.7z.001", "a.tbz", "a.r1", "a.TGZ"});
    fs::create_directory(dir / "folder.zip");
    EXPECT_FALSE(ArchiveInputs::shouldExtract({}));
    EXPECT_TRUE(ArchiveInputs::shouldExtract({dir / "a.R01"}));
    EXPECT_TRUE(ArchiveInputs::shouldExtract({dir / "backup.wpress", dir / "set.7z.001"}));
    EXPECT_TRUE(ArchiveInputs::shouldExtract({dir / "a.TGZ"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({dir / "a.R01", dir / "notes.txt"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({dir / "folder.zip"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({dir / "missing.zip"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({dir / "a.tbz"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({dir / "a.r1"}));
    EXPECT_FALSE(ArchiveInputs::shouldExtract({"relative/a.zip"}));
}

TEST(UniqueArchives, FirstVolumesStandForTheirSets) {
    // Each padding width of the first part is tried alone, so the later parts always map to
    // whichever spelling is on disk; xy.part1.rar shares only a prefix and is never chosen.
    for (const char* first : {"x.part1.rar", "x.part01.rar", "x.part001.rar"}) {
        TempDir dir;
        touch(dir, {first, "x.part2.rar", "x.part3.rar", "xy.part1.rar"});
        SCOPED_TRACE(first);
        EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "x.part3.rar"}), Paths{dir / first});
        EXPECT_EQ(
            ArchiveInputs::uniqueArchives({dir / "x.part1.rar", dir / "x.part2.rar", dir / "x.part3.rar"}),
            Paths{dir / first});
    }
    TempDir dir;
    touch(dir,
          {"x.part001.rar", "X.PART2.RAR", "a.7z.001", "a.7z.003", "a.rar", "a.r05", "b.r07", "c.part4.rar"});
    // The part name is matched without regard to case, and the first part is returned as spelled
    // on disk.
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "X.PART2.RAR"}), Paths{dir / "x.part001.rar"});
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "a.7z.003"}), Paths{dir / "a.7z.001"});
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "a.r05"}), Paths{dir / "a.rar"});
    // No first volume: the file itself.
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "b.r07"}), Paths{dir / "b.r07"});
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "c.part4.rar"}), Paths{dir / "c.part4.rar"});
    // Standardised, duplicates dropped, order kept, non-file locations dropped.
    EXPECT_EQ(ArchiveInputs::uniqueArchives({dir / "a.r05", "https://example.com/a.zip",
                                             dir / "sub/../a.7z.003", dir / "a.rar", dir / "a.7z.001"}),
              (Paths{dir / "a.rar", dir / "a.7z.001"}));
    // An unreadable folder leaves the name as it is.
    EXPECT_EQ(ArchiveInputs::uniqueArchives({"/nonexistent/q.part2.rar"}), Paths{"/nonexistent/q.part2.rar"});
}

TEST(ExtractionDestination, NextFreeName) {
    TempDir dir;
    fs::create_directory(dir / "Fotos");
    fs::create_directory(dir / "Fotos (2)");
    // The part suffix is stripped before naming; Fotos and Fotos (2) exist, so numbering continues
    // at (3).
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/Fotos.part2.rar", dir.path()), dir / "Fotos (3)");
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/Fotos.PART10.rar", dir.path()), dir / "Fotos (3)");
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/Reise.zip", dir.path()), dir / "Reise");
    // Only the last extension goes, so name.tar.gz gives name.tar.
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/name.tar.gz", dir.path()), dir / "name.tar");
    // A file, or a link pointing nowhere, is in the way too.
    writeFile(dir / "Notiz", "");
    fs::create_symlink(dir / "gone", dir / "Link");
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/Notiz.7z", dir.path()), dir / "Notiz (2)");
    // A dangling link counts as taken, although exists() would call it absent, so the check must
    // not follow links.
    EXPECT_EQ(ArchiveInputs::extractionDestination("/in/Link.7z", dir.path()), dir / "Link (2)");
    // The function only picks a name; it creates nothing.
    EXPECT_FALSE(fs::exists(dir / "Reise"));
}

TEST(ArchiveParts, CollectsTheSet) {
    TempDir dir;
    touch(dir, {"a.rar", "a.r00", "a.R01", "a.r100", "ab.rar", "name+(1).zip", "name+(1).z01", "nameX(1).zip",
                "name(1).zip", "z.7z.001", "z.7z.002", "z.7z.0003", "z.7z.01", "s.part1.rar", "S.PART2.RAR",
                "s.part2.rar.bak", "solo.7z"});
    fs::create_directory(dir / "a.r02");
    // a.r100, the folder a.r02 and ab.rar are excluded, while a.R01 joins despite its case.
    EXPECT_EQ(names(CompletedInputs::archiveParts(dir / "a.rar")),
              (std::set<std::string>{"a.rar", "a.r00", "a.R01"}));
    // The parentheses and the plus are matched literally, so nameX(1).zip and name(1).zip stay
    // out.
    EXPECT_EQ(names(CompletedInputs::archiveParts(dir / "name+(1).zip")),
              (std::set<std::string>{"name+(1).zip", "name+(1).z01"}));
    // Parts whose number has a different digit count, z.7z.0003 and z.7z.01, are left out; any
    // member finds the whole set.
    EXPECT_EQ(names(CompletedInputs::archiveParts(dir / "z.7z.002")),
              (std::set<std::string>{"z.7z.001", "z.7z.002"}));
    EXPECT_EQ(names(CompletedInputs::archiveParts(dir / "s.part1.rar")),
              (std::set<std::string>{"s.part1.rar", "S.PART2.RAR"}));
    // The lookup ignores case and returns the name as it is on disk.
    EXPECT_EQ(names(CompletedInputs::archiveParts(dir / "SOLO.7z")), (std::set<std::string>{"solo.7z"}));
    // All gone: nothing; folder unreadable: the archive alone.
    EXPECT_TRUE(CompletedInputs::archiveParts(dir / "gone.rar").empty());
    // With every part gone the result is empty, but an unreadable folder still yields the archive
    // itself.
    EXPECT_EQ(CompletedInputs::archiveParts("/nonexistent/x.rar"), Paths{"/nonexistent/x.rar"});
}

// The returned callback captures this, so the Recorder must outlive the call that uses it; moved
// keeps the call order.
struct Recorder {
    Paths moved;
    CompletedInputs::Recycle function() {
        return [this](const fs::path& path) { moved.push_back(path); };
    }
};

TEST(MoveToTrash, SelectsOutermostInputsAndChecksOutputs) {
    TempDir dir;
    fs::create_directories(dir / "A/b.zip");
    fs::create_directories(dir / "B/b");
    fs::create_directories(dir / "A2");
    const fs::path A = dir / "A";
    {
        Recorder recycle;
        // The duplicate and the path inside another input collapse to the outermost input A, which
        // alone is recycled and returned.
        EXPECT_EQ(CompletedInputs::moveToTrash({A / "b.zip", A, A / "b.zip"}, {dir / "B/b"}, true, false,
                                               recycle.function()),
                  Paths{A});
        EXPECT_EQ(recycle.moved, Paths{A});
    }
    {
        Recorder recycle;
        EXPECT_EQ(
            failureMessageOf([&] {
                // The output inside A is detected before anything is recycled, even though the
                // first input is unrelated, so the failure leaves every input in place.
                CompletedInputs::moveToTrash({dir / "B/b", A}, {A / "b"}, true, false, recycle.function());
            }),
            "Ausgabe liegt im Quellordner. Eingaben bleiben erhalten.");
        EXPECT_TRUE(recycle.moved.empty());
    }
    {
        Recorder recycle;
        // A2 begins with the same letters as A but is not inside it, so containment is judged by
        // path components rather than by text.
        EXPECT_EQ(CompletedInputs::moveToTrash({A}, {dir / "A2"}, true, false, recycle.function()), Paths{A});
    }
    // A failed or cancelled run recycles nothing and returns an empty list.
    for (const auto& [succeeded, cancelled] : {std::pair{false, false}, std::pair{true, true}}) {
        Recorder recycle;
        EXPECT_TRUE(
            CompletedInputs::moveToTrash({A}, {A / "b"}, succeeded, cancelled, recycle.function()).empty());
        EXPECT_TRUE(recycle.moved.empty());
    }
}

TEST(MoveToTrash, ContainmentSeesThroughSymbolicLinks) {
    TempDir dir;
    fs::create_directories(dir / "real/sub");
    fs::create_directory_symlink(dir / "real", dir / "link");
    Recorder recycle;
    // The output reached through the link lies inside the input.
    EXPECT_THROW(CompletedInputs::moveToTrash({dir / "real"}, {dir / "link/sub/out.zip"}, true, false,
                                              recycle.function()),
                 ArchiveFailure);
    EXPECT_THROW(
        CompletedInputs::moveToTrash({dir / "link"}, {dir / "real/out.zip"}, true, false, recycle.function()),
        ArchiveFailure);
    EXPECT_TRUE(recycle.moved.empty());
}

TEST(MoveToTrash, FirstFailureStopsAndIsThrown) {
    TempDir dir;
    Paths tried;
    const auto recycle = [&tried](const fs::path& path) {
        tried.push_back(path);
        if (path.filename() == "bb") {
            throw fs::filesystem_error("trash", path,
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        }
    };
    // Inputs are recycled in order; the error from bb propagates unchanged as a filesystem_error
    // and ccc is never tried.
    EXPECT_THROW(CompletedInputs::moveToTrash({dir / "a", dir / "bb", dir / "ccc"}, {dir / "out"}, true,
                                              false, recycle),
                 fs::filesystem_error);
    EXPECT_EQ(tried, (Paths{dir / "a", dir / "bb"}));
}

// A pack request with one input and an empty password; volume is either absent, empty, or a size
// string.
ArchiveRequest packRequest(ArchiveFormat format, const fs::path& destination,
                           std::optional<std::string> volume) {
    return ArchiveRequest{.action = ArchiveAction::pack,
                          .format = format,
                          .files = {"/in/x"},
                          .destination = destination,
                          .password = "",
                          .volume = std::move(volume),
                          .compression = 3};
}

TEST(ExistingOutput, FindsTheFileThePackProduced) {
    for (const char* first : {"Out.part1.rar", "Out.part01.rar", "out.PART001.RAR"}) {
        TempDir dir;
        touch(dir, {first, "Out.part2.rar"});
        // For a split RAR, the first part is found whatever its padding or the case of its name.
        EXPECT_EQ(ArchiveOutput::existingOutput(packRequest(ArchiveFormat::rar, dir / "Out.rar", "10m")),
                  dir / first);
    }
    TempDir dir;
    touch(dir, {"Out.7z.002", "Out.7z.001", "Out.zip", "Out.tar.gz.1"});
    fs::create_directory(dir / "Dir.7z.001");
    // With an empty volume string the .001 part is still returned, since no plain Out.7z exists.
    EXPECT_EQ(ArchiveOutput::existingOutput(packRequest(ArchiveFormat::seven, dir / "Out.7z", "")),
              dir / "Out.7z.001");
    EXPECT_EQ(ArchiveOutput::existingOutput(packRequest(ArchiveFormat::gzip, dir / "Out.tar.gz", "1m")),
              dir / "Out.tar.gz.1");
    EXPECT_EQ(ArchiveOutput::existingOutput(packRequest(ArchiveFormat::zip, dir / "Out.zip", std::nullopt)),
              dir / "Out.zip");
    const auto failure = [](const ArchiveRequest& request) {
        return failureMessageOf([&] { ArchiveOutput::existingOutput(request); });
    };
    EXPECT_EQ(failure(packRequest(ArchiveFormat::seven, dir / "Missing.7z", std::nullopt)),
              "Die Ausgabedatei wurde nicht gefunden.");
    // Dir.7z.001 is a folder, so it does not count as the produced file.
    EXPECT_EQ(failure(packRequest(ArchiveFormat::seven, dir / "Dir.7z", "5m")),
              "Die Ausgabedatei wurde nicht gefunden.");
    ArchiveRequest noDestination = packRequest(ArchiveFormat::zip, dir / "x", std::nullopt);
    noDestination.destination.reset();
    EXPECT_EQ(failure(noDestination), "Speicherort fehlt.");
    // A folder that cannot be listed raises the filesystem error itself instead of the not-found
    // message.
    EXPECT_THROW(ArchiveOutput::existingOutput(packRequest(ArchiveFormat::seven, "/nonexistent/O.7z", "1m")),
                 fs::filesystem_error);
}

} // namespace
