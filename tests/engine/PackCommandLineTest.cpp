// Exact command lines of the packers, pinned with fake tools.
#include "FakeToolbox.h"

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/pack/PackCommands.h"
#include "engine/process/PasswordLine.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/Requests.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace loomia;
using namespace loomia::test;
using Args = std::vector<std::string>;

namespace {

// One format with its options, and the exact tool calls expected, in the form FakeToolbox records
// them.
struct PackCase {
    ArchiveFormat format;
    std::string password;
    std::optional<std::string> volume;
    int compression;
    // "tool cwd" in call order, then each tool's calls.
    std::vector<std::string> order;
    std::map<std::string, std::vector<Args>> calls;
    // Cases with a password expect it on standard input: 7zz reads it once, RAR twice (entry and
    // confirmation).
    std::string stdinOf7zz = "<none>";
    std::string stdinOfRar = "<none>";
};

// Lets gtest name a failing parameter by format and level instead of dumping bytes.
void PrintTo(const PackCase& c, std::ostream* out) {
    *out << rawValue(c.format) << " level " << c.compression;
}

// Inputs are given relative to their common root "<dir>/in", which is where the direct packers
// run.
const Args inputs{"./Docs/x.txt", "./Pics/y.jpg"};

Args concat(Args head, const Args& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The intermediate TAR and the copy folder inside the work folder, used by formats that pack in
// two steps.
const std::string tar = "<work>/Inhalt.tar";
const std::string staging = "<work>/Dateien";

// Levels 1, 3 and 5 map per tool. 7zz gets -mx=1, 5 or 9, and RAR passes the level as -m1/-m3/-m5.
// lzip turns 3 into -5, brotli turns 5 into -q 9, zstd turns 1 into -1, and lrzip turns 3 into -L
// 5 with -p 2 and -m 5. A volume size is appended as -v followed by the size.
std::vector<PackCase> packCases() {
    // Only tools listed in a case's calls are compared. The bzip, xz and later stream cases check
    // the compressor alone, though order still shows the TAR step.
    const std::string dest = "<dir>/out/archive";
    // 7z with a password adds -p and -mhe=on, and ZIP adds -p and -mem=AES256. Each gets the
    // password once on standard input, never on the command line.
    const std::string sevenAt = "7zz <dir>/in";
    // Compressed TARs first run tar in the inputs' root, writing into the work folder, then run
    // the compressor at "/" on that TAR.
    const std::string tarAt = "tar <dir>/in";
    // AAR, DMG and ISO copy each input into the staging folder with one ditto call per input, then
    // build the archive or image from that folder.
    return {
        {ArchiveFormat::rar,
         "",
         std::nullopt,
         3,
         {"rar <dir>/in"},
         {{"rar", {concat({"a", "-cfg-", "-@", "-y", "-ol", "-m3", "--", dest}, inputs)}}}},
        {ArchiveFormat::rar,
         "geheim",
         "100m",
         5,
         {"rar <dir>/in"},
         {{"rar", {concat({"a", "-cfg-", "-@", "-y", "-ol", "-m5", "-v100m", "-hp", "--", dest}, inputs)}}},
         "<none>",
         "geheim\ngeheim\n"},
        {ArchiveFormat::rar,
         "",
         std::nullopt,
         1,
         {"rar <dir>/in"},
         {{"rar", {concat({"a", "-cfg-", "-@", "-y", "-ol", "-m1", "--", dest}, inputs)}}}},
        {ArchiveFormat::seven,
         "",
         std::nullopt,
         1,
         {sevenAt},
         {{"7zz", {concat({"a", "-t7z", "-y", "-bsp1", "-spd", "-snl", "-mx=1", "--", dest}, inputs)}}}},
        {ArchiveFormat::seven,
         "geheim",
         std::nullopt,
         3,
         {sevenAt},
         {{"7zz",
           {concat({"a", "-t7z", "-y", "-bsp1", "-spd", "-snl", "-mx=5", "-p", "-mhe=on", "--", dest},
                   inputs)}}},
         "geheim\n"},
        {ArchiveFormat::zip,
         "geheim",
         "100m",
         5,
         {sevenAt},
         {{"7zz",
           {concat({"a", "-tzip", "-y", "-bsp1", "-spd", "-snl", "-mx=9", "-v100m", "-p", "-mem=AES256", "--",
                    dest},
                   inputs)}}},
         "geheim\n"},
        {ArchiveFormat::wim,
         "",
         std::nullopt,
         3,
         {sevenAt},
         {{"7zz", {concat({"a", "-twim", "-y", "-bsp1", "-spd", "-snl", "-mx=5", "--", dest}, inputs)}}}},
        {ArchiveFormat::tar, "", std::nullopt, 3, {tarAt}, {{"tar", {concat({"-cf", dest, "--"}, inputs)}}}},
        {ArchiveFormat::gzip,
         "",
         std::nullopt,
         1,
         {tarAt, "7zz /"},
         {{"tar", {concat({"-cf", tar, "--"}, inputs)}},
          {"7zz", {{"a", "-tgzip", "-y", "-bsp1", "-mx=1", "--", dest, tar}}}}},
        {ArchiveFormat::bzip,
         "",
         std::nullopt,
         3,
         {tarAt, "7zz /"},
         {{"7zz", {{"a", "-tbzip2", "-y", "-bsp1", "-mx=5", "--", dest, tar}}}}},
        {ArchiveFormat::xz,
         "",
         std::nullopt,
         5,
         {tarAt, "7zz /"},
         {{"7zz", {{"a", "-txz", "-y", "-bsp1", "-mx=9", "--", dest, tar}}}}},
        {ArchiveFormat::lzip,
         "",
         std::nullopt,
         3,
         {tarAt, "lzip /"},
         {{"lzip", {{"-5", "-k", "-o", dest, "--", tar}}}}},
        {ArchiveFormat::brotli,
         "",
         std::nullopt,
         5,
         {tarAt, "brotli /"},
         {{"brotli", {{"-q", "9", "-o", dest, "--", tar}}}}},
        {ArchiveFormat::zstd,
         "",
         std::nullopt,
         1,
         {tarAt, "zstd /"},
         {{"zstd", {{"-1", "-o", dest, "--", tar}}}}},
        {ArchiveFormat::lrzip,
         "",
         std::nullopt,
         3,
         {tarAt, "lrzip /"},
         {{"lrzip", {{"-L", "5", "-p", "2", "-m", "5", "-o", dest, tar}}}}},
        {ArchiveFormat::aar,
         "",
         std::nullopt,
         3,
         {"ditto /", "ditto /", "aa /"},
         {{"ditto",
           {{"<dir>/in/Docs/x.txt", staging + "/x.txt"}, {"<dir>/in/Pics/y.jpg", staging + "/y.jpg"}}},
          {"aa", {{"archive", "-d", staging, "-o", dest}}}}},
        {ArchiveFormat::dmg,
         "",
         std::nullopt,
         3,
         {"ditto /", "ditto /", "hdiutil /"},
         {{"hdiutil", {{"create", "-srcfolder", staging, "-format", "UDZO", "-volname", "Loomia", dest}}}}},
        {ArchiveFormat::iso,
         "",
         std::nullopt,
         5,
         {"ditto /", "ditto /", "hdiutil /"},
         {{"hdiutil", {{"makehybrid", "-iso", "-joliet", "-o", dest, staging}}}}},
    };
}

class PackCommandLine : public testing::TestWithParam<PackCase> {};

} // namespace

// Two inputs sit in separate folders under "in". After packing, the call order, each listed tool's
// arguments, the standard input of 7zz and rar, and the absence of work folders must all match.
TEST_P(PackCommandLine, RunsTheFormatsToolsWithExactArguments) {
    const PackCase& c = GetParam();
    FakeToolbox box;
    writeFile(box / "in/Docs/x.txt", "x");
    writeFile(box / "in/Pics/y.jpg", "y");
    std::filesystem::create_directories(box / "out");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);

    engine.execute(packRequest(c.format, {box / "in/Docs/x.txt", box / "in/Pics/y.jpg"}, box / "out/archive",
                               c.password, c.volume, c.compression));

    EXPECT_EQ(box.order(), c.order);
    for (const auto& [tool, calls] : c.calls) {
        EXPECT_EQ(box.calls(tool), calls) << tool;
    }
    EXPECT_EQ(box.stdinOf("7zz"), c.stdinOf7zz);
    EXPECT_EQ(box.stdinOf("rar"), c.stdinOfRar);
    EXPECT_EQ(countWorkFolders(), 0u);
}

// RAR appears three times among the cases, so the index keeps the generated names distinct.
INSTANTIATE_TEST_SUITE_P(AllFormats, PackCommandLine, testing::ValuesIn(packCases()),
                         [](const testing::TestParamInfo<PackCase>& test) {
                             return std::string(rawValue(test.param.format)) + "_" +
                                    std::to_string(test.index);
                         });

// A staging format logs one preparing line per input in input order; a stream format logs a single
// bundling line.
TEST(PackCommandLine, StagingAndStreamProceduresAnnounceTheirSteps) {
    FakeToolbox box;
    writeFile(box / "in/Docs/x.txt", "x");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    engine.execute(packRequest(ArchiveFormat::dmg, {box / "in/Docs", box / "in/Docs/x.txt"}, box / "a.dmg"));
    EXPECT_EQ(recorder.log(), "Vorbereiten: Docs\nVorbereiten: x.txt\n");

    EngineRecorder streamRecorder(engine);
    engine.execute(packRequest(ArchiveFormat::zstd, {box / "in/Docs"}, box / "a.zst"));
    EXPECT_EQ(streamRecorder.log(), "Dateien bündeln …\n");
}

// The first case has every fault and reports the missing destination, so that check runs first;
// the second reports the existing file before volume or password. A dangling symlink counts as
// existing. WIM and gzip refuse a password. No tool runs in any case.
TEST(PackChecks, FirstFailingCheckWinsAndNothingRuns) {
    FakeToolbox box;
    writeFile(box / "exists.tar", "");
    std::filesystem::create_symlink(box / "nowhere", box / "dangling.tar");
    struct Case {
        ArchiveFormat format;
        std::optional<std::filesystem::path> destination;
        std::string password;
        std::optional<std::string> volume;
        std::string message;
    };
    const std::vector<Case> cases{
        {ArchiveFormat::tar, std::nullopt, "pw", "1m", "Speicherort fehlt."},
        {ArchiveFormat::tar, box / "exists.tar", "pw", "1m", "Die Zieldatei existiert bereits."},
        {ArchiveFormat::tar, box / "dangling.tar", "", std::nullopt, "Die Zieldatei existiert bereits."},
        {ArchiveFormat::tar, box / "new.tar", "pw", "", "Dieses Format unterstützt keine geteilten Archive."},
        {ArchiveFormat::wim, box / "new.wim", "pw", std::nullopt,
         "Dieses Format unterstützt hier keinen Passwortschutz."},
        {ArchiveFormat::gzip, box / "new.tgz", "pw", std::nullopt,
         "Dieses Format unterstützt hier keinen Passwortschutz."},
    };
    ArchiveEngine engine(box.resources());
    for (const Case& c : cases) {
        EXPECT_EQ(failureMessageOf([&] {
                      engine.execute(
                          packRequest(c.format, {box / "exists.tar"}, c.destination, c.password, c.volume));
                  }),
                  c.message);
    }
    EXPECT_TRUE(box.order().empty());
}

// The names differ only in case, including non-ASCII letters, and lie in different folders.
// Staging copies the first input, finds the clash on the second, and stops. ditto therefore gains
// exactly one call, hdiutil never runs, and the work folder is removed.
TEST(PackChecks, SameNameIgnoringCaseStopsStagingAfterEarlierCopies) {
    FakeToolbox box;
    for (const auto& [first, second] :
         std::vector<std::pair<std::string, std::string>>{{"Notes", "notes"}, {"Äpfel.txt", "äPFEL.TXT"}}) {
        writeFile(box / "a" / first, "1");
        writeFile(box / "b" / second, "2");
        const std::size_t before = box.calls("ditto").size();
        ArchiveEngine engine(box.resources());
        EXPECT_EQ(failureMessageOf([&] {
                      engine.execute(packRequest(ArchiveFormat::dmg, {box / "a" / first, box / "b" / second},
                                                 box / ("image-" + first + ".dmg")));
                  }),
                  "Gleichnamige Dateien aus verschiedenen Ordnern bitte getrennt packen.")
            << first;
        EXPECT_EQ(box.calls("ditto").size(), before + 1) << "only the first input was copied";
        EXPECT_EQ(countWorkFolders(), 0u);
    }
    EXPECT_TRUE(box.calls("hdiutil").empty());
}

// A compressor exiting with 3 fails the pack, and the work folder holding the intermediate TAR is
// still removed.
TEST(PackChecks, FailingCompressorLeavesNoWorkFolder) {
    FakeToolbox box;
    box.script("zstd", "exit 3");
    writeFile(box / "in/x.txt", "x");
    ArchiveEngine engine(box.resources());
    EXPECT_THROW(engine.execute(packRequest(ArchiveFormat::zstd, {box / "in/x.txt"}, box / "x.tar.zst")),
                 ArchiveFailure);
    EXPECT_EQ(countWorkFolders(), 0u);
}

// A single input gives its parent. Comparison is by whole components, and ".." is resolved first:
// "Docs/../Docs2/z" becomes "Docs2/z", which shares "/Users/a" with "Docs".
TEST(CommonRoot, DeepestFolderHoldingEveryInput) {
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(ArchiveEngine::commonRoot(Paths{"/Users/a/Docs/x.txt", "/Users/a/Pics/y.jpg"}), "/Users/a");
    EXPECT_EQ(ArchiveEngine::commonRoot(Paths{"/Users/a/Docs"}), "/Users/a");
    EXPECT_EQ(ArchiveEngine::commonRoot(Paths{"/x.txt", "/Users/a/y.txt"}), "/");
    EXPECT_EQ(ArchiveEngine::commonRoot(Paths{"/Users/a/Docs/", "/Users/a/Docs/../Docs2/z"}), "/Users/a");
    // A sibling whose name merely starts like the root is not inside it.
    EXPECT_EQ(ArchiveEngine::commonRoot(Paths{"/data/ab/x", "/data/abc/y"}), "/data");
}

// The folder "deep" and a file inside it are both passed in the given order, not merged. Their
// root is the box itself, where tar runs.
TEST(PackCommandLine, InputsAreRelativeToTheCommonRoot) {
    FakeToolbox box;
    writeFile(box / "x.txt", "x");
    writeFile(box / "deep/er/y.txt", "y");
    ArchiveEngine engine(box.resources());
    engine.execute(
        packRequest(ArchiveFormat::tar, {box / "x.txt", box / "deep/er/y.txt", box / "deep"}, box / "o.tar"));
    EXPECT_EQ(box.calls("tar"),
              (std::vector<Args>{{"-cf", "<dir>/o.tar", "--", "./x.txt", "./deep/er/y.txt", "./deep"}}));
    EXPECT_EQ(box.order(), (std::vector<std::string>{"tar <dir>"}));
}

// The failing tool writes its files, then exits with 2. Afterwards only the files present before
// remain: this run's archive and volumes go, while other volume names such as "archive.050" and
// "archive.part50.rar" stay.
TEST(PackOutput, AFailedPackLeavesNothingItWrote) {
    struct Case {
        ArchiveFormat format;
        std::string tool;
        std::optional<std::string> volume;
        std::vector<std::string> written; // in "out", by the failing tool
    };
    const std::vector<Case> cases{
        {ArchiveFormat::seven, "7zz", std::nullopt, {"archive"}},
        {ArchiveFormat::zip, "7zz", "1m", {"archive.001", "archive.002"}},
        {ArchiveFormat::rar, "rar", "1m", {"archive.part1.rar", "archive.part2.rar"}},
        {ArchiveFormat::tar, "tar", std::nullopt, {"archive"}},
        {ArchiveFormat::zstd, "zstd", std::nullopt, {"archive"}},
        {ArchiveFormat::aar, "aa", std::nullopt, {"archive"}},
        {ArchiveFormat::iso, "hdiutil", std::nullopt, {"archive"}},
    };
    for (const Case& c : cases) {
        FakeToolbox box;
        writeFile(box / "in/x.txt", "x");
        // Older volumes of another pack and an unrelated file stay.
        writeFile(box / "out/archive.050", "alt");
        writeFile(box / "out/archive.part50.rar", "alt");
        writeFile(box / "out/anderes.txt", "alt");
        std::string body;
        for (const std::string& name : c.written) {
            body += "printf teil > '" + (box / "out" / name).string() + "'\n";
        }
        box.script(c.tool, body + "exit 2");
        ArchiveEngine engine(box.resources());

        EXPECT_THROW(
            engine.execute(packRequest(c.format, {box / "in/x.txt"}, box / "out/archive", "", c.volume)),
            ArchiveFailure)
            << rawValue(c.format);

        std::set<std::string> left;
        for (const auto& item : std::filesystem::directory_iterator(box / "out")) {
            left.insert(item.path().filename().string());
        }
        EXPECT_EQ(left, (std::set<std::string>{"anderes.txt", "archive.050", "archive.part50.rar"}))
            << rawValue(c.format);
        EXPECT_EQ(countWorkFolders(), 0u);
    }
}

// The fake 7zz writes a partial archive, then becomes a sleeping process through exec. The main
// thread waits for that file, or for the pack to end so the wait cannot hang, then cancels. The
// pack must report cancellation and remove the partial file.
TEST(PackOutput, ACancelledPackLeavesNoPartialArchive) {
    FakeToolbox box;
    writeFile(box / "in/x.txt", "x");
    const std::filesystem::path destination = box / "archive.7z";
    box.script("7zz", "printf teil > '" + destination.string() + "'\nexec sleep 60");
    ArchiveEngine engine(box.resources());

    std::string failure;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        failure = failureMessageOf(
            [&] { engine.execute(packRequest(ArchiveFormat::seven, {box / "in/x.txt"}, destination)); });
        done = true;
    });
    waitUntil([&] { return std::filesystem::exists(destination) || done; }, std::chrono::minutes(1));
    engine.cancel();
    worker.join();

    EXPECT_EQ(failure, cancelledMessage);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// The rar tool path becomes a dangling symlink. The engine reports the missing packer and creates
// no archive.
TEST(PackOutput, RarWithoutAnInstalledPackerSaysHowToGetOne) {
    FakeToolbox box;
    writeFile(box / "in/x.txt", "x");
    std::filesystem::remove(box.resources() / "Tools/x86_64/rar");
    // The build links the packer where Debian installs it, present or not.
    std::filesystem::create_symlink(box / "nicht-installiert/rar", box.resources() / "Tools/x86_64/rar");
    ArchiveEngine engine(box.resources());
    EXPECT_EQ(failureMessageOf([&] {
                  engine.execute(packRequest(ArchiveFormat::rar, {box / "in/x.txt"}, box / "a.rar"));
              }),
              rarMissingMessage);
    EXPECT_FALSE(std::filesystem::exists(box / "a.rar"));
}

// The RAR packer reads its password as a line: one with a line break is
// refused, never put on the command line, and the packer never runs.
TEST(PackOutput, RarPasswordWithALineBreakIsRefused) {
    // A carriage return is refused like a line feed, before rar is ever called.
    for (const char* password : {"zwei\nZeilen", "wagen\rruecklauf"}) {
        FakeToolbox box;
        writeFile(box / "in/x.txt", "x");
        ArchiveEngine engine(box.resources());
        try {
            engine.execute(packRequest(ArchiveFormat::rar, {box / "in/x.txt"}, box / "a.rar", password));
            ADD_FAILURE() << "packed with a line break in the password";
        } catch (const ArchiveFailure& failure) {
            EXPECT_EQ(failure.message(), passwordLineBreakMessage);
        }
        EXPECT_TRUE(box.calls("rar").empty());
        EXPECT_FALSE(std::filesystem::exists(box / "a.rar"));
    }
}

// The system TAR leaves out a selected file that is removed while it packs,
// says so and ends with 0 (as bsdtar does): the pack fails and leaves no
// archive, also when the TAR is only the first step.
TEST(PackOutput, FilesRemovedWhilePackingFailTheTarPack) {
    // The fake tar writes a partial archive to its second argument, the -cf target, and warns on
    // standard error while exiting with 0. Both a plain TAR and zstd, where TAR is the first step,
    // must fail. zstd is never called, and the warning reaches the log.
    for (const ArchiveFormat format : {ArchiveFormat::tar, ArchiveFormat::zstd}) {
        FakeToolbox box;
        writeFile(box / "in/x.txt", "x");
        writeFile(box / "in/y.txt", "y");
        box.script("tar",
                   "printf teil > \"$2\"\n"
                   "echo 'tar: ./y.txt: File removed before we read it: No such file or directory' >&2");
        ArchiveEngine engine(box.resources());
        EngineRecorder recorder(engine);

        EXPECT_EQ(
            failureMessageOf([&] {
                engine.execute(packRequest(format, {box / "in/x.txt", box / "in/y.txt"}, box / "out/a"));
            }),
            "Ausgewählte Dateien wurden während des Packens entfernt. Das Archiv wurde nicht erstellt.")
            << rawValue(format);
        EXPECT_FALSE(std::filesystem::exists(box / "out/a"));
        EXPECT_TRUE(box.calls("zstd").empty());
        EXPECT_NE(recorder.log().find("File removed before we read it"), std::string::npos);
        EXPECT_EQ(countWorkFolders(), 0u);
    }
}
