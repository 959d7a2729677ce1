// The Trash step at the end of a run, through a recording recycle function.
#include "QueueRunSupport.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cstdint>

namespace loomia::test {
namespace {

using QueueRunTrash = QueueRunTest;
using Path = QueueRunTest::Path;

// Bytes that do not compress, so a small file still spans several volumes.
std::string noise(std::size_t size) {
    // Starts with size zero bytes, and the loop overwrites each of them.
    std::string bytes(size, '\0');
    // A fixed seed, so every call with the same size yields the same bytes and the volume split
    // comes out the same on each run.
    std::uint32_t state = 2463534242U;
    for (char& byte : bytes) {
        // Three shift-and-xor steps scramble the state before each byte is taken. Only the low 8
        // bits go into the byte.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// A fixture for split archives: extractSplitSet fills volumes, and the tests compare them with
// what the harness recorded.
class QueueRunSplitTrash : public QueueRunTest {
protected:
    // Extracts a set of three volumes with the Trash setting on.
    void extractSplitSet() {
        // -v2k splits the archive into 2k volumes and -mx0 stores without compression, so 5000
        // noise bytes yield the three volumes listed next.
        make7z(work / "teil.7z", {{"daten.bin", noise(5000)}}, {"-v2k", "-mx0"});
        volumes = {work / "teil.7z.001", work / "teil.7z.002", work / "teil.7z.003"};
        for (const Path& volume : volumes) {
            // The missing volume's path is streamed into the failure message.
            ASSERT_TRUE(std::filesystem::exists(volume)) << volume;
        }
        ArchiveModel& m = model();
        m.trashAfterUnpacking.set(true);
        m.mode.set(Mode::unpack);
        m.unpackDestination.set(folder("ziel"));
        // The volumes are given last first, so a completed run shows that the set is taken as one
        // regardless of its order in files.
        m.files.set({volumes[2], volumes[0], volumes[1]});
        m.start();
        // All three volumes make a single queue item.
        ASSERT_EQ(m.queue.get().size(), 1U);
        runToEnd();
        // On failure, the item's message, or an empty string, is printed.
        ASSERT_EQ(m.queue.get()[0].state, State::completed) << m.queue.get()[0].message.value_or("");
    }
    // The three volume paths in name order, filled by extractSplitSet.
    std::vector<Path> volumes;
};

TEST_F(QueueRunSplitTrash, EveryVolumeIsHandedOverAfterSuccess) {
    extractSplitSet();
    ArchiveModel& m = model();
    // In the order the folder lists them.
    std::vector<Path> recycled = harness.recycled;
    // Sorting drops the recording order, so the comparison works against volumes, which is already
    // in name order.
    std::sort(recycled.begin(), recycled.end());
    EXPECT_EQ(recycled, volumes);
    // After the Trash step succeeds, the input list is cleared.
    EXPECT_TRUE(m.files.get().empty());
    EXPECT_NE(m.log.get().find("\nEingaben in den Papierkorb verschoben.\n"), std::string::npos);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(QueueRunSplitTrash, TrashErrorTurnsTheRunUnsuccessfulButKeepsItsStatus) {
    // Set before the extraction starts, so the recording recycle function fails with this message.
    harness.recycleFailure = "Keine Berechtigung";
    extractSplitSet();
    ArchiveModel& m = model();
    const std::string expected =
        "Vorgang abgeschlossen. Eingaben konnten nicht vollständig in den Papierkorb verschoben werden.\n"
        "Keine Berechtigung";
    // The error joins a summary line and the recycle failure's message with a newline.
    EXPECT_EQ(m.error.get(), expected);
    EXPECT_NE(m.log.get().find("\n" + expected + "\n"), std::string::npos);
    // status still reports success, while finished records the run as unsuccessful.
    EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen");
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(QueueRunTrash, PackingHandsItsInputsToTheTrash) {
    ArchiveModel& m = model();
    const Path source = folder("Bericht");
    writeFile(source / "seite.txt", "Inhalt");
    const Path note = work / "notiz.txt";
    writeFile(note, "Notiz");
    const Path target = folder("ziel");
    m.trashAfterPacking.set(true);
    m.format.set(ArchiveFormat::zip);
    m.packDestination.set(target);
    m.archiveName.set("Sammlung");
    // A folder and a single file are packed together into one archive named by archiveName.
    m.files.set({source, note});
    m.start();
    // Right after start(), before the run ends, currentArchive already shows the first input's
    // name.
    EXPECT_EQ(m.currentArchive.get(), "Bericht");
    runToEnd();

    EXPECT_EQ(m.result.get(), std::optional<Path>(target / "Sammlung.zip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "Sammlung.zip"));
    // The expected order puts the shorter path first.
    EXPECT_EQ(harness.recycled, (std::vector<Path>{source, note})) << "shortest path first";
    EXPECT_TRUE(m.files.get().empty());
    EXPECT_EQ(finished, std::vector<bool>{true});
}

// start() keeps an archive out of its source folders; should an input come
// to hold the output during the run (here a link that is turned towards the
// destination), the Trash step still moves nothing.
TEST_F(QueueRunTrash, OutputInsideAnInputMovesNothing) {
    ArchiveModel& m = model();
    const Path source = folder("quelle");
    writeFile(source / "datei.txt", "Inhalt");
    const Path target = folder("ziel");
    const Path link = work / "verweis";
    std::filesystem::create_directory_symlink(source, link);
    m.trashAfterPacking.set(true);
    m.format.set(ArchiveFormat::zip);
    m.packDestination.set(target);
    m.files.set({link});
    // This fires on property changes. Once busy turns true, after start() has checked the inputs,
    // the link is turned to point at the destination.
    m.observers().observe([&](std::string_view property) {
        if (property == "busy" && m.busy.get()) {
            std::filesystem::remove(link);
            std::filesystem::create_directory_symlink(target, link);
        }
    });
    m.start();
    runToEnd();

    ASSERT_EQ(m.queue.get()[0].state, State::completed) << m.queue.get()[0].message.value_or("");
    // The item completes, but nothing is handed to the recycle function.
    EXPECT_TRUE(harness.recycled.empty());
    EXPECT_NE(m.error.get().value_or("").find("Ausgabe liegt im Quellordner."), std::string::npos)
        << m.error.get().value_or("");
    // Since nothing was moved, the inputs stay in files.
    EXPECT_EQ(m.files.get(), std::vector<Path>{link});
    // The run counts as unsuccessful even though its item completed.
    EXPECT_EQ(finished, std::vector<bool>{false});
}

} // namespace
} // namespace loomia::test
