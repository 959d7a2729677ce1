// Which tool reads which archive, with exact command lines (fake tools).
#include "FakeToolbox.h"

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/ProcessMemory.h"
#include "support/Requests.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace loomia;
using namespace loomia::test;
using Args = std::vector<std::string>;

namespace {

// A test's log ends with this line only when the test succeeded; unpack and list never add it.
const std::string closingLine =
    "Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n";
// Built with an explicit length of 8 so every byte of the literal is kept, whatever its value.
const std::string installShieldSignature("\x13\x5D\x65\x8C\x3A\x01\x02\x00", 8);

// One table row: the archive written with given contents, the action and password, the single tool
// expected to run, its exact argument lists, its working folder and what it read on standard
// input.
struct DispatchCase {
    std::string name;     // archive file name
    std::string contents; // its bytes
    ArchiveAction action;
    std::string password;
    std::string tool;
    std::vector<Args> calls;
    std::string toolFolder = "/"; // working folder of the tool
    std::string fedInput = "<none>";
};

// Lets gtest name a failing row by file and action, without printing its possibly binary contents.
void PrintTo(const DispatchCase& c, std::ostream* out) {
    *out << c.name << " " << rawValue(c.action);
}

// "<dir>/a" is the archive, "<dir>/x/y" the destination, "<work>/Test" the
// target of a test.
std::vector<DispatchCase> dispatchCases() {
    const auto unpack = ArchiveAction::unpack;
    const auto test = ArchiveAction::test;
    const auto list = ArchiveAction::list;
    const std::string seven7 = "<dir>/a.7z";
    // An extraction's tools start in its private folder and write below it.
    const std::string staging = "<dir>/x/y/<staging>";
    // For the RAR reader, no password means "-p-" and a password means a bare "-p" plus the
    // password on standard input. For 7zz it is the reverse: no password means a bare "-p", a
    // password means no switch and standard input. For .aar the contents decide: a full
    // "PK\x03\x04" goes to 7zz, anything else to aa.
    return {
        {"a.rar",
         "",
         unpack,
         "",
         "archive-reader",
         {{"x", "-cfg-", "-@", "-y", "-p-", "-o-", "--", "<dir>/a.rar", "Inhalt/"}},
         staging},
        {"a.rar", "", test, "", "archive-reader", {{"t", "-cfg-", "-@", "-y", "-p-", "--", "<dir>/a.rar"}}},
        // "-p" without value: the password comes on standard input.
        {"a.rar",
         "",
         list,
         "geheim",
         "archive-reader",
         {{"l", "-cfg-", "-@", "-y", "-p", "--", "<dir>/a.rar"}},
         "/",
         "geheim\n"},
        {"a.rar",
         "",
         unpack,
         "ge\rheim",
         "archive-reader",
         {{"x", "-cfg-", "-@", "-y", "-p", "-o-", "--", "<dir>/a.rar", "Inhalt/"}},
         staging,
         "ge\rheim\n"},
        {"Backup.part1.rar",
         "",
         test,
         "",
         "archive-reader",
         {{"t", "-cfg-", "-@", "-y", "-p-", "--", "<dir>/Backup.part1.rar"}}},
        {"Backup.R00",
         "",
         list,
         "",
         "archive-reader",
         {{"l", "-cfg-", "-@", "-y", "-p-", "--", "<dir>/Backup.R00"}}},
        {"Backup.001", "", test, "", "7zz", {{"t", "-y", "-bsp1", "-bb1", "-p", "--", "<dir>/Backup.001"}}},
        {"Backup.zipx", "", list, "", "7zz", {{"l", "-y", "-bsp1", "-bb1", "-p", "--", "<dir>/Backup.zipx"}}},
        {"a.7z",
         "",
         unpack,
         "",
         "7zz",
         {{"x", "-y", "-bsp1", "-bb1", "-p", "-aos", "-snld20", "-oInhalt", "--", seven7}},
         staging},
        {"a.7z",
         "",
         unpack,
         "geheim",
         "7zz",
         {{"x", "-y", "-bsp1", "-bb1", "-aos", "-snld20", "-oInhalt", "--", seven7}},
         staging,
         "geheim\n"},
        {"a.7z", "", test, "geheim", "7zz", {{"t", "-y", "-bsp1", "-bb1", "--", seven7}}, "/", "geheim\n"},
        {"a.zip", "", list, "", "7zz", {{"l", "-y", "-bsp1", "-bb1", "-p", "--", "<dir>/a.zip"}}},
        {"a.apk", "", test, "", "7zz", {{"t", "-y", "-bsp1", "-bb1", "-p", "--", "<dir>/a.apk"}}},
        {"x.cpt", "", unpack, "", "unar", {{"-D", "-s", "-o", "Inhalt", "<dir>/x.cpt"}}, staging},
        // The password answers unar's question on its terminal (see below).
        {"x.cpt", "", test, "geheim", "unar", {{"-D", "-s", "-o", "<work>/Test", "<dir>/x.cpt"}}},
        {"x.xip", "", unpack, "", "xip", {{"--expand", "<dir>/x.xip"}}, staging + "/Inhalt"},
        {"x.xip", "", test, "", "xip", {{"--expand", "<dir>/x.xip"}}, "<work>/Test"},
        {"x.xip", "", list, "", "7zz", {{"l", "--", "<dir>/x.xip"}}},
        {"x.dmg", "", list, "", "7zz", {{"l", "--", "<dir>/x.dmg"}}},
        {"data.is3", "no signature", list, "", "unshieldv3", {{"list", "-v", "<dir>/data.is3"}}},
        {"setup.bin",
         installShieldSignature + "rest",
         unpack,
         "",
         "unshieldv3",
         {{"extract", "<dir>/setup.bin", "Inhalt"}},
         staging},
        {"x.aar",
         "PK\x03\x04",
         unpack,
         "",
         "7zz",
         {{"x", "-y", "-bsp1", "-bb1", "-p", "-aos", "-snld20", "-oInhalt", "--", "<dir>/x.aar"}},
         staging},
        {"x.aar", "AA01", unpack, "", "aa", {{"extract", "-i", "<dir>/x.aar", "-d", "Inhalt"}}, staging},
        {"x.aar", "", list, "", "aa", {{"list", "-i", "<dir>/x.aar"}}},
        {"x.aar", "P", test, "", "aa", {{"extract", "-i", "<dir>/x.aar", "-d", "<work>/Test"}}},
        {"image.iso", "", test, "", "7zz", {{"t", "-y", "-bsp1", "-bb1", "-p", "--", "<dir>/image.iso"}}},
    };
}

// Runs once for each row of dispatchCases.
class ReadDispatch : public testing::TestWithParam<DispatchCase> {};

// The bar's values in order: none where none is expected, else near it.
void expectProgress(const EngineRecorder& recorder, const std::vector<std::optional<double>>& expected) {
    ASSERT_EQ(recorder.progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.progress[i].has_value(), expected[i].has_value()) << i;
        if (expected[i] && recorder.progress[i]) {
            EXPECT_NEAR(*recorder.progress[i], *expected[i], 1e-9) << i;
        }
    }
}

} // namespace

TEST_P(ReadDispatch, ChoosesTheToolAndItsArguments) {
    const DispatchCase& c = GetParam();
    FakeToolbox box;
    writeFile(box / c.name, c.contents);
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);

    // The action, archive, destination and password come from the row.
    engine.execute(readRequest(c.action, box / c.name, box / "x/y", c.password));

    // order() lists one "tool folder" string per run, so exactly one tool may start, in the row's
    // folder.
    EXPECT_EQ(box.order(), (std::vector<std::string>{c.tool + " " + c.toolFolder}));
    EXPECT_EQ(box.calls(c.tool), c.calls);
    EXPECT_EQ(box.stdinOf(c.tool), c.fedInput);
    EXPECT_EQ(recorder.log().ends_with(closingLine), c.action == ArchiveAction::test);
    // The destination is created only by an extraction.
    EXPECT_EQ(std::filesystem::is_directory(box / "x/y"), c.action == ArchiveAction::unpack);
    // The fakes extract nothing; the private folder they were pointed at is gone.
    EXPECT_TRUE(c.action != ArchiveAction::unpack || std::filesystem::is_empty(box / "x/y"));
    // Every temporary work folder the job made must be gone afterwards.
    EXPECT_EQ(countWorkFolders(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadDispatch, testing::ValuesIn(dispatchCases()));

// Each refusal happens before any tool starts and leaves no work folder behind.
TEST(ReadDispatch, RefusesBeforeRunningAnything) {
    FakeToolbox box;
    writeFile(box / "x.cpt", "");
    ArchiveEngine engine(box.resources());
    const auto failure = [&](const ArchiveRequest& request) {
        return failureMessageOf([&] { engine.execute(request); });
    };
    // CPT offers only unpack and test, so listing is refused.
    EXPECT_EQ(failure(readRequest(ArchiveAction::list, box / "x.cpt")),
              "Bei CPT ist in dieser Version nur Entpacken und Prüfen verfügbar.");
    // An unpack made without a destination is refused.
    EXPECT_EQ(failure(readRequest(ArchiveAction::unpack, box / "x.cpt")), "Zielordner fehlt.");
    // A hand-built unpack whose empty braced member leaves nothing to extract is refused as having
    // no files selected.
    EXPECT_EQ(failure(ArchiveRequest{
                  ArchiveAction::unpack, ArchiveFormat::rar, {}, box / "t", "", std::nullopt, 3}),
              "Keine Dateien ausgewählt.");
    EXPECT_TRUE(box.order().empty());
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(ReadDispatch, FailedTestEmitsNoClosingLine) {
    FakeToolbox box;
    // The fake 7zz exits 2, so the test fails and throws.
    box.script("7zz", "exit 2");
    writeFile(box / "a.7z", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, box / "a.7z")), ArchiveFailure);
    EXPECT_EQ(recorder.log().find(closingLine), std::string::npos);
    EXPECT_EQ(countWorkFolders(), 0u);
}

// A file shorter than the signature, a ZIP header and a missing file all report false rather than
// failing.
TEST(ReadDispatch, InstallShieldSignatureNeedsAllEightBytes) {
    TempDir dir;
    writeFile(dir / "full", installShieldSignature);
    writeFile(dir / "short", installShieldSignature.substr(0, 7));
    writeFile(dir / "other", "PK\x03\x04....");
    EXPECT_TRUE(ArchiveEngine::isInstallShield(dir / "full"));
    EXPECT_FALSE(ArchiveEngine::isInstallShield(dir / "short"));
    EXPECT_FALSE(ArchiveEngine::isInstallShield(dir / "other"));
    EXPECT_FALSE(ArchiveEngine::isInstallShield(dir / "missing"));
}

// The ZIP family's extraction: 7-Zip's listing decides whether the archive
// is encrypted before the system TAR, which would prompt forever, sees it.
TEST(ZipExtraction, PlainArchiveGoesToTheSystemTar) {
    FakeToolbox box;
    // Two entries, each ending in "Encrypted = -", so the archive is plain. The blank line
    // separates the entries.
    box.script("7zz",
               "echo 'Path = a.txt'; echo 'Encrypted = -'; echo; echo 'Path = b'; echo 'Encrypted = -'");
    box.script("tar", "echo 'x a.txt'; echo 'x b/'");
    writeFile(box / "a.zip", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, box / "a.zip", box / "out"));

    // The reader's own listing omits "-ba", unlike the password probe's.
    EXPECT_EQ(box.calls("7zz"), (std::vector<Args>{{"l", "-slt", "-p-", "--", "<dir>/a.zip"}}));
    // The probe's listing gave the count: the TAR makes a single pass.
    EXPECT_EQ(box.calls("tar"),
              (std::vector<Args>{{"-xvkf", "<dir>/a.zip", "-C", "Inhalt", "--no-same-owner",
                                  "--no-same-permissions", "--no-fflags", "--no-xattrs", "--no-acls"}}));
    // The probe is captured: its lines never reach the log.
    EXPECT_EQ(recorder.log(), "x a.txt\nx b/\n");
    // The listing's two entries give the total, so each TAR line is numbered against 2.
    EXPECT_EQ(recorder.entries, (std::vector<EngineRecorder::Entry>{{"a.txt", 1, 2}, {"b/", 2, 2}}));
}

TEST(ZipExtraction, EncryptedWithoutPasswordIsRefused) {
    FakeToolbox box;
    // CRLF line endings still count as the encryption marker.
    box.script("7zz", "printf 'Path = a.txt\\r\\nEncrypted = +\\r\\n'");
    writeFile(box / "a.jar", "");
    ArchiveEngine engine(box.resources());
    EXPECT_EQ(failureMessageOf(
                  [&] { engine.execute(readRequest(ArchiveAction::unpack, box / "a.jar", box / "out")); }),
              "Dieses Archiv ist passwortgeschützt. Bitte ein Passwort eingeben.");
    EXPECT_TRUE(box.calls("tar").empty());
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(ZipExtraction, EncryptedWithPasswordIsTestedThenExtractedOnOneScaledBar) {
    FakeToolbox box;
    // The listing marks one of two entries as encrypted; the test prints one progress line at 50%.
    box.script("7zz", "if [ \"$1\" = l ]; then printf 'Path = a\\nEncrypted = +\\n\\nPath = b\\n'; "
                      "else echo ' 50%'; fi");
    // The system TAR asks on its terminal; the answer is kept as the tool got it.
    box.script("tar", "printf 'Enter passphrase:'; IFS= read -r answer; "
                      "{ printf '\\036%s' \"$answer\"; } >> \"$FAKE_STDIN\"; echo; echo 'x a'; echo 'x b'");
    writeFile(box / "a.apk", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, box / "a.apk", box / "out", "geheim"));

    // The encrypted ZIP is listed, then tested with the password on 7zz's standard input.
    EXPECT_EQ(box.calls("7zz"), (std::vector<Args>{{"l", "-slt", "-p-", "--", "<dir>/a.apk"},
                                                   {"t", "-y", "-bsp1", "--", "<dir>/a.apk"}}));
    EXPECT_EQ(box.stdinOf("7zz"), "geheim\n");
    EXPECT_EQ(box.calls("tar"),
              (std::vector<Args>{{"-xvkf", "<dir>/a.apk", "-C", "Inhalt", "--no-same-owner",
                                  "--no-same-permissions", "--no-fflags", "--no-xattrs", "--no-acls"}}));
    // The TAR got the password without a line ending, as its terminal answer.
    EXPECT_EQ(box.stdinOf("tar"), "geheim");
    // Neither the question nor the answer reaches the log.
    EXPECT_EQ(recorder.log(), " 50%\nx a\nx b\n");
    // Probe (none, unscaled), test 0..0.2, extraction 0.2..1.
    const std::vector<std::optional<double>> expected{std::nullopt, std::nullopt,     0.1, 0.2, 0.2,
                                                      0.6,          0.2 + 0.8 * 0.99, 1.0};
    expectProgress(recorder, expected);
    // The owner's callback is back in place.
    engine.progress(0.5);
    EXPECT_EQ(recorder.progress.back(), 0.5);
}

// Within one job, the password probe's complete test of an encrypted ZIP
// is the test the ZIP reader would run: the archive is listed once and
// tested once, with the same lines in the log and the same bar (test
// 0..0.2, extraction 0.2..1) as when the reader tested it itself.  Only the
// very file the probe tested, unchanged, with that password counts.
TEST(ZipExtraction, PasswordTheProbeConfirmedIsNotTestedAgain) {
    // Each case changes the archive, the password or nothing between the probe and the extraction,
    // and states whether the reader must list and test again.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> betweenProbeAndExtraction;
        std::string extractedWith;
        bool testedAgain;
    };
    const std::vector<Case> cases{
        {"same file and password", [](const std::filesystem::path&) {}, "geheim", false},
        {"file changed meanwhile",
         [](const std::filesystem::path& archive) { writeFile(archive, "changed"); }, "geheim", true},
        {"another password", [](const std::filesystem::path&) {}, "anderes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolbox box;
        box.script("7zz", "if [ \"$1\" = l ]; then printf 'Path = a\\nEncrypted = +\\n\\nPath = b\\n'; "
                          "else echo ' 50%'; fi");
        box.script("tar", "printf 'Enter passphrase:'; IFS= read -r answer; echo; echo 'x a'; echo 'x b'");
        writeFile(box / "a.zip", "");
        ArchiveEngine engine(box.resources());
        EngineRecorder recorder(engine);
        // The fake test always succeeds, so "geheim" is accepted and the prompt is never asked.
        EXPECT_EQ(engine.extractionPassword(box / "a.zip", "geheim", [](bool) { return std::nullopt; }),
                  "geheim");
        c.betweenProbeAndExtraction(box / "a.zip");
        engine.execute(readRequest(ArchiveAction::unpack, box / "a.zip", box / "out", c.extractedWith));

        // The probe's listing, with "-ba", and its test always come first.
        std::vector<Args> sevenZip{{"l", "-slt", "-ba", "--", "<dir>/a.zip"},
                                   {"t", "-y", "-bsp1", "--", "<dir>/a.zip"}};
        if (c.testedAgain) {
            // A retest adds the reader's own listing, with "-p-", and a second test.
            sevenZip.insert(sevenZip.end(), {{"l", "-slt", "-p-", "--", "<dir>/a.zip"},
                                             {"t", "-y", "-bsp1", "--", "<dir>/a.zip"}});
        }
        EXPECT_EQ(box.calls("7zz"), sevenZip);
        ASSERT_EQ(box.calls("tar").size(), 1u);
        // A retest produces different log and progress lines, so only the untouched case checks
        // them.
        if (c.testedAgain) {
            continue;
        }
        EXPECT_EQ(recorder.log(), " 50%\nx a\nx b\n");
        const std::vector<std::optional<double>> expected{std::nullopt, std::nullopt,     0.1, 0.2, 0.2,
                                                          0.6,          0.2 + 0.8 * 0.99, 1.0};
        expectProgress(recorder, expected);
    }
}

// Both probes of a ZIP decide from the listing's lines as they stream: a
// listing of 300,000 entries (about 17 MB of text) costs them no memory
// that grows with it.
TEST(ZipExtraction, ProbesDoNotHoldTheListing) {
    FakeToolbox box;
    // Each entry is a four-line block ending in a blank line; none is encrypted, so no test
    // follows either listing.
    box.script("7zz", "awk 'BEGIN { for (i = 0; i < 300000; i++) "
                      "printf \"Path = Ordner/Datei-%07d.txt\\nSize = 1\\nEncrypted = -\\n\\n\", i }'");
    box.script("tar", "true");
    writeFile(box / "a.zip", "");
    ArchiveEngine engine(box.resources());
    const long before = peakKilobytes();
    EXPECT_EQ(engine.extractionPassword(box / "a.zip", "", [](bool) { return std::nullopt; }), "");
    engine.execute(readRequest(ArchiveAction::unpack, box / "a.zip", box / "out"));
    // One listing from the password probe and one from the reader.
    EXPECT_EQ(box.calls("7zz").size(), 2u);
    // The peak may rise by less than 4 * 1024 kB across both listings.
    EXPECT_LT(peakKilobytes() - before, 4 * 1024) << "kB more at the peak";
}

TEST(ZipExtraction, OwnersProgressIsRestoredWhenTheExtractionFails) {
    FakeToolbox box;
    // Encrypted, and every test fails with exit 2, so the job throws before the TAR starts.
    box.script("7zz", "if [ \"$1\" = l ]; then echo 'Encrypted = +'; else exit 2; fi");
    writeFile(box / "a.zip", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::unpack, box / "a.zip", box / "out", "falsch")),
                 ArchiveFailure);
    // Even after the throw, 0.5 arrives unscaled, so the callback was restored.
    engine.progress(0.5);
    EXPECT_EQ(recorder.progress.back(), 0.5);
    EXPECT_TRUE(box.calls("tar").empty());
}

// Disk images are mounted (here: attached by the stand-in), copied and
// detached again.
TEST(DiskImage, AttachCopyDetach) {
    FakeToolbox box;
    writeFile(box / "x.dmg", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::test, box / "x.dmg"));

    // A test attaches, copies and detaches, each in "/".
    EXPECT_EQ(box.order(), (std::vector<std::string>{"hdiutil /", "ditto /", "hdiutil /"}));
    // For a test, the mount point and copy target lie in the temporary work folder.
    EXPECT_EQ(box.calls("hdiutil"), (std::vector<Args>{{"attach", "-readonly", "-nobrowse", "-noautoopen",
                                                        "-mountpoint", "<work>/Abbild", "<dir>/x.dmg"},
                                                       {"detach", "<work>/Abbild"}}));
    EXPECT_EQ(box.calls("ditto"), (std::vector<Args>{{"<work>/Abbild", "<work>/Test"}}));
    EXPECT_TRUE(recorder.log().ends_with(closingLine));
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(DiskImage, FailedCopyIsDetachedThenReported) {
    FakeToolbox box;
    box.script("ditto", "exit 1");
    // The detach's output goes nowhere: it must not reach the log.
    box.script("hdiutil", "echo said something");
    writeFile(box / "x.dmg", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    // The copy fails with exit 1 and the failure carries that code. The detach still runs before
    // the failure is reported.
    const std::string failure = failureMessageOf(
        [&] { engine.execute(readRequest(ArchiveAction::unpack, box / "x.dmg", box / "out")); });
    EXPECT_TRUE(failure.starts_with("Vorgang fehlgeschlagen (Code 1)")) << failure;
    // The detach, outside the engine's runs, starts where the attach did:
    // the mount point lies in the extraction's private folder.
    EXPECT_EQ(box.order(),
              (std::vector<std::string>{"hdiutil <dir>/out/<staging>", "ditto <dir>/out/<staging>",
                                        "hdiutil <dir>/out/<staging>"}));
    // The volume goes where the extraction does, never to the temporary folder.
    EXPECT_EQ(box.calls("hdiutil").front(), (Args{"attach", "-readonly", "-nobrowse", "-noautoopen",
                                                  "-mountpoint", "Abbild", "<dir>/x.dmg"}));
    EXPECT_EQ(box.calls("hdiutil").back(), (Args{"detach", "Abbild"}));
    // The single "said something" line is the attach's; the detach prints the same text, which is
    // absent.
    EXPECT_EQ(recorder.log(), "said something\n");
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(DiskImage, FailedAttachIsNotDetached) {
    FakeToolbox box;
    box.script("hdiutil", "exit 1");
    writeFile(box / "x.dmg", "");
    ArchiveEngine engine(box.resources());
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::unpack, box / "x.dmg", box / "out")),
                 ArchiveFailure);
    // The attach failed, so nothing was mounted and no detach is attempted.
    EXPECT_EQ(box.order(), (std::vector<std::string>{"hdiutil <dir>/out/<staging>"}));
}

TEST(DiskImage, CancelledCopyIsStillDetached) {
    FakeToolbox box;
    // The fake copy leaves a mark in the recording before sleeping, which tells the canceller it
    // has started.
    box.script("ditto", "printf '\\036' >> \"$FAKE_STDIN\"; exec sleep 10");
    writeFile(box / "x.dmg", "");
    ArchiveEngine engine(box.resources());
    // Cancelled once the copy is under way, however slowly the machine runs.
    std::thread canceller([&] {
        // Waits at most a minute for the mark, so the cancel lands during the copy.
        waitUntil([&] { return box.stdinOf("ditto") != "<none>"; }, std::chrono::minutes(1));
        engine.cancel();
    });
    EXPECT_EQ(failureMessageOf(
                  [&] { engine.execute(readRequest(ArchiveAction::unpack, box / "x.dmg", box / "out")); }),
              cancelledMessage);
    // The thread is joined before the remaining checks, so it is finished before the locals it
    // captured go away.
    canceller.join();
    // Despite the cancel, the last hdiutil call is still the detach.
    EXPECT_EQ(box.calls("hdiutil").back(), (Args{"detach", "Abbild"}));
    EXPECT_EQ(countWorkFolders(), 0u);
}

// The probe reads 7-Zip's technical listing as Debian's 7zz 26.02 prints it.
TEST(ZipExtraction, RecordedListingsDecide) {
    const std::filesystem::path fixtures = std::filesystem::path(LOOMIA_TEST_FIXTURES) / "7zz/26.02";
    for (const auto& [fixture, encrypted] : std::vector<std::pair<std::string, bool>>{
             {"l-slt-ba-aes-zip.txt", true}, {"l-slt-ba-plain-zip.txt", false}}) {
        FakeToolbox box;
        // Only the listing prints; the test prints nothing and succeeds.
        box.script("7zz", "if [ \"$1\" = l ]; then cat '" + (fixtures / fixture).string() + "'; fi");
        box.script("tar", "printf 'Enter passphrase:'; IFS= read -r answer; "
                          "{ printf '\\036%s' \"$answer\"; } >> \"$FAKE_STDIN\"");
        writeFile(box / "a.zip", "");
        ArchiveEngine engine(box.resources());
        engine.execute(readRequest(ArchiveAction::unpack, box / "a.zip", box / "out", "geheim"));
        // An encrypted listing adds a test run; a plain one needs only the listing.
        EXPECT_EQ(box.calls("7zz").size(), encrypted ? 2u : 1u) << fixture;
        ASSERT_EQ(box.calls("tar").size(), 1u);
        EXPECT_EQ(box.stdinOf("tar"), "geheim") << "the password goes to the TAR in both cases";
    }
}

// Testing a TAR decodes every entry, but into the null device: only the
// verbose lines on standard error reach the log, and nothing is written.
TEST(TarTest, DecodesEveryEntryIntoTheNullDevice) {
    FakeToolbox box;
    // "-tOf" prints two names on standard error, which gives the entry count. The other call
    // writes the contents to standard output and its verbose lines to standard error.
    box.script(
        "tar",
        "case \"$1\" in -tOf) printf 'a\\nb\\n' >&2;; *) echo CONTENTS; echo 'x a' >&2; echo 'x b' >&2;; "
        "esac");
    writeFile(box / "a.tar", "");
    ArchiveEngine engine(box.resources());
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::test, box / "a.tar"));

    // Counting first, then decoding, with output sent to standard output (the "O" switch) and
    // never to files.
    EXPECT_EQ(box.calls("tar"), (std::vector<Args>{{"-tOf", "<dir>/a.tar"}, {"-xvOf", "<dir>/a.tar"}}));
    // The contents line "CONTENTS" is absent; only the verbose lines and the closing line are
    // logged.
    EXPECT_EQ(recorder.log(), "x a\nx b\n" + closingLine);
    // The counting call's two names give each entry its total of 2.
    EXPECT_EQ(recorder.entries, (std::vector<EngineRecorder::Entry>{{"a", 1, 2}, {"b", 2, 2}}));
}
