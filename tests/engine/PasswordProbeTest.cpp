// The extraction password probe: on real encrypted archives made here, and
// with a fake 7zz that pins the command lines and what reaches its input.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/process/PasswordLine.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/FakeTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;
using namespace loomia::test;

namespace {

// The exact failure text a cancelled engine is expected to produce; every cancellation check
// compares against it literally.
const std::string cancelled = "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.";

// Answers in order; records each wasWrong it was asked with.  Runs out as
// "declined".
struct Prompt {
    // With no answers, every question is declined, because the first call already finds more
    // questions than answers.
    Prompt() = default;
    explicit Prompt(std::vector<std::optional<std::string>> given) : answers(std::move(given)) {}

    std::vector<std::optional<std::string>> answers;
    std::vector<bool> asked;
    std::function<void()> whileAsking;

    // The lambda captures this, so the Prompt must outlive the returned callable. The question is
    // recorded before the answer is chosen. With answers {"a"}: the first call makes asked size 1
    // and returns answers[0]; the second makes size 2 > 1 and returns nullopt.
    std::function<std::optional<std::string>(bool)> function() {
        return [this](bool wasWrong) -> std::optional<std::string> {
            asked.push_back(wasWrong);
            // Runs inside the question, before any answer is given, so a test can cancel the
            // engine while it waits for the user.
            if (whileAsking) {
                whileAsking();
            }
            if (asked.size() > answers.size()) {
                return std::nullopt;
            }
            return answers[asked.size() - 1];
        };
    }
};

RunOptions inFolder(const std::filesystem::path& folder) {
    RunOptions options;
    options.cwd = folder;
    options.capture = true;
    return options;
}

// Real archives: an AES-256 ZIP, a 7z with encrypted names (both with the
// password "richtig") and a plain ZIP.
class ProbeLive : public testing::Test {
protected:
    // The archives are made by a separate engine with its own recorder, so the fixture's engine
    // and recorder see none of these runs. The tool runs in src, so each archive stores the
    // relative name brief.txt. "-mhe=on" encrypts the 7z headers, so even listing needs the
    // password.
    void SetUp() override {
        writeFile(dir / "src/brief.txt", "Hallo");
        ArchiveEngine maker(LOOMIA_TEST_RESOURCES);
        EngineRecorder quiet(maker);
        const auto make = [&](std::vector<std::string> arguments) {
            maker.run(maker.tool("7zz"), arguments, inFolder(dir / "src"));
        };
        make({"a", "-tzip", "-mem=AES256", "-prichtig", "--", (dir / "aes.zip").string(), "brief.txt"});
        make({"a", "-t7z", "-mhe=on", "-prichtig", "--", (dir / "names.7z").string(), "brief.txt"});
        make({"a", "-tzip", "--", (dir / "plain.zip").string(), "brief.txt"});
    }

    // Members are built in declaration order: recorder binds to engine, so it must stay declared
    // after it.
    TempDir dir;
    ArchiveEngine engine{LOOMIA_TEST_RESOURCES};
    EngineRecorder recorder{engine};
};

TEST_F(ProbeLive, RightInitialPasswordNeverAsks) {
    Prompt prompt;
    // The probe's check accepts the initial password, so the callback is never invoked.
    EXPECT_EQ(engine.extractionPassword(dir / "aes.zip", "richtig", prompt.function()), "richtig");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(ProbeLive, WrongPasswordsAskAgainUntilOneFits) {
    Prompt prompt({"auch falsch", "richtig"});
    EXPECT_EQ(engine.extractionPassword(dir / "aes.zip", "falsch", prompt.function()), "richtig");
    // Both questions report a wrong password: the first because the initial "falsch" failed, the
    // second because "auch falsch" did.
    EXPECT_EQ(prompt.asked, (std::vector<bool>{true, true}));
    EXPECT_FALSE(engine.isCancelled());
}

TEST_F(ProbeLive, EncryptedNamesAreRecognised) {
    Prompt prompt({"richtig"});
    // With an empty initial password nothing has been tried yet, so the only question comes with
    // wasWrong false.
    EXPECT_EQ(engine.extractionPassword(dir / "names.7z", "", prompt.function()), "richtig");
    EXPECT_EQ(prompt.asked, (std::vector<bool>{false}));
}

// Covers both ways of declining, an empty answer and no answer. Each uses a fresh engine because
// cancellation stays set on the engine it hit.
TEST_F(ProbeLive, DecliningCancelsTheEngineForGood) {
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        ArchiveEngine fresh(LOOMIA_TEST_RESOURCES);
        EngineRecorder quiet(fresh);
        Prompt prompt({answer});
        EXPECT_EQ(failureMessageOf([&] { fresh.extractionPassword(dir / "aes.zip", "", prompt.function()); }),
                  cancelled);
        EXPECT_EQ(prompt.asked, (std::vector<bool>{false}));
        EXPECT_TRUE(fresh.isCancelled());
        // Later jobs of the same run fail as cancelled.
        EXPECT_EQ(failureMessageOf([&] { fresh.catalog(dir / "plain.zip", ""); }), cancelled);
        EXPECT_EQ(
            failureMessageOf([&] { fresh.extractionPassword(dir / "plain.zip", "", prompt.function()); }),
            cancelled);
    }
}

// A plain archive needs no password: the initial one comes back unchanged, even when empty, and
// nobody is asked.
TEST_F(ProbeLive, UnencryptedArchiveKeepsTheInitialPassword) {
    Prompt prompt;
    EXPECT_EQ(engine.extractionPassword(dir / "plain.zip", "irgendwas", prompt.function()), "irgendwas");
    EXPECT_EQ(engine.extractionPassword(dir / "plain.zip", "", prompt.function()), "");
    EXPECT_TRUE(prompt.asked.empty());
}

// --- fake 7zz ------------------------------------------------------------

// Reads one line of input as 7zz does when it asks for a password; the
// listing prints listingOutput, the test accepts only "right".
struct FakeSevenZip {
    // The resource tree is built inside the temporary folder, so everything is removed with it.
    TempDir dir;
    std::filesystem::path resources = dir / "res";
    // Optional, so the tool can be emplaced only after the resource folders and the listing file
    // exist.
    std::optional<FakeTool> tool;

    explicit FakeSevenZip(const std::string& listingOutput, int listingExit = 0) {
        makeResourceFolders(resources);
        writeFile(dir / "listing.txt", listingOutput);
        // The script always reads one line first, so each run appends its input plus '|' to the
        // recording. "l" prints the canned listing and exits with listingExit. "t" exits 0 only
        // for "right"; otherwise it prints a wrong-password error and exits 2.
        tool.emplace(resources / "Tools/shared/7zz",
                     "IFS= read -r pw\n"
                     "printf '%s|' \"$pw\" >> \"$FAKE_STDIN\"\n"
                     "case \"$1\" in\n"
                     "l) cat '" +
                         (dir / "listing.txt").string() + "'; exit " + std::to_string(listingExit) +
                         ";;\n"
                         "t) [ \"$pw\" = right ] && exit 0; echo 'ERROR: Wrong password : x'; exit 2;;\n"
                         "esac\n");
    }
    std::string inputs() const { return tool->stdinText(); }
};

TEST(ProbeCommands, PasswordsTravelOnStandardInputOnly) {
    // The listing marks the single entry as encrypted. The ".part1.rar" name still sends the probe
    // to 7zz.
    FakeSevenZip fake("Path = a\nEncrypted = +\n");
    const std::filesystem::path archive = fake.dir / "name.part1.rar";
    ArchiveEngine engine(fake.resources);
    EngineRecorder recorder(engine);
    Prompt prompt({"wrong", "right"});
    EXPECT_EQ(engine.extractionPassword(archive, "", prompt.function()), "right");
    const std::vector<std::vector<std::string>> calls = fake.tool->calls();
    ASSERT_EQ(calls.size(), 3u);
    // With no password yet, the listing passes "-p-". The tests that follow carry no password
    // switch at all.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"l", "-slt", "-ba", "-p-", "--", archive.string()}))
        << "no password yet: \"-p-\" keeps 7zz from asking";
    EXPECT_EQ(calls[1], (std::vector<std::string>{"t", "-y", "--", archive.string()}));
    EXPECT_EQ(calls[2], calls[1]);
    // One field per run: the listing got an empty line, the first test "wrong", the second
    // "right".
    EXPECT_EQ(fake.inputs(), "|wrong|right|");
    // The first question has no wrong password behind it; the second follows the failed "wrong".
    EXPECT_EQ(prompt.asked, (std::vector<bool>{false, true}));
    // The failed test's output went to the log; the probe reported nothing itself.
    EXPECT_NE(recorder.log().find("Wrong password"), std::string::npos);
}

// 7-Zip reads the password up to a line feed: a carriage return travels on
// standard input with it, a line feed cannot and is refused, never put on
// the command line.
TEST(ProbeCommands, PasswordWithLineBreaks) {
    {
        // A carriage return is allowed, so the initial password is tried. Because a password
        // exists, the listing carries no "-p-".
        FakeSevenZip fake("Encrypted = +\n");
        ArchiveEngine engine(fake.resources);
        Prompt prompt({"right"});
        EXPECT_EQ(engine.extractionPassword(fake.dir / "x.7z", "car\rriage", prompt.function()), "right");
        EXPECT_EQ(fake.tool->calls()[0],
                  (std::vector<std::string>{"l", "-slt", "-ba", "--", (fake.dir / "x.7z").string()}));
        // The listing and the first test both got the initial password; it failed, so the prompt's
        // "right" fed the second test.
        EXPECT_EQ(fake.inputs(), "car\rriage|car\rriage|right|");
    }
    // A line feed is refused before any tool starts and before anyone is asked.
    FakeSevenZip fake("Encrypted = +\n");
    ArchiveEngine engine(fake.resources);
    Prompt prompt;
    EXPECT_EQ(failureMessageOf(
                  [&] { engine.extractionPassword(fake.dir / "x.7z", "two\nlines", prompt.function()); }),
              passwordLineBreakMessage);
    EXPECT_TRUE(fake.tool->calls().empty());
}

TEST(ProbeCommands, ProbedKindsAndOthers) {
    // Probed names, matched regardless of letter case, including a numbered 7z volume and an
    // executable. The listing shows no encryption, so each makes exactly one listing call and
    // keeps "pw".
    for (const char* name : {"a.rar", "a.7Z", "a.zip", "a.zipx", "a.jar", "a.war", "a.ipa", "a.apk", "a.appx",
                             "a.xpi", "a.aar", "set.7z.001", "setup.EXE"}) {
        FakeSevenZip fake("Path = a\n");
        ArchiveEngine engine(fake.resources);
        Prompt prompt;
        EXPECT_EQ(engine.extractionPassword(fake.dir / name, "pw", prompt.function()), "pw") << name;
        EXPECT_EQ(fake.tool->calls().size(), 1u) << name;
    }
    // These names are never probed. The listing would report encryption, but no tool runs at all.
    for (const char* name : {"a.tar", "a.z01", "a.tar.gz", "noextension", "a.r00"}) {
        FakeSevenZip fake("Encrypted = +\n");
        ArchiveEngine engine(fake.resources);
        Prompt prompt;
        EXPECT_EQ(engine.extractionPassword(fake.dir / name, "pw", prompt.function()), "pw") << name;
        EXPECT_TRUE(fake.tool->calls().empty()) << name;
    }
}

TEST(ProbeCommands, SignsOfEncryption) {
    // The "Encrypted = +" marker must fill the line exactly: a trailing space does not count. A
    // wrong-password error counts in any letter case.
    const std::vector<std::pair<std::string, bool>> cases{
        {"Path = a\nEncrypted = +\n", true},
        {"Path = a\nEncrypted = -\n", false},
        {"Encrypted = + \n", false},
        {"ERROR: x.7z : Cannot open ENCRYPTED ARCHIVE. Wrong password?\n", true},
        {"ERROR: wRoNg PaSsWoRd : a.txt\n", true},
        {"Everything is Ok\n", false},
    };
    for (const auto& [output, encrypted] : cases) {
        // Every listing here exits 2. The outcome still follows only from its text, and nothing
        // throws.
        FakeSevenZip fake(output, 2); // a failing probe is no error
        ArchiveEngine engine(fake.resources);
        EngineRecorder recorder(engine);
        Prompt prompt({"right"});
        EXPECT_EQ(engine.extractionPassword(fake.dir / "x.zip", "", prompt.function()),
                  encrypted ? "right" : "")
            << output;
        EXPECT_EQ(prompt.asked.size(), encrypted ? 1u : 0u) << output;
    }
}

// The cancel happens inside the first question, so the engine fails as cancelled instead of
// running the test.
TEST(ProbeCommands, CancelWhileAskingFailsTheNextTestAsCancelled) {
    FakeSevenZip fake("Encrypted = +\n");
    ArchiveEngine engine(fake.resources);
    EngineRecorder recorder(engine);
    Prompt prompt({"right"});
    prompt.whileAsking = [&engine] { engine.cancel(); };
    EXPECT_EQ(failureMessageOf([&] { engine.extractionPassword(fake.dir / "x.zip", "", prompt.function()); }),
              cancelled);
    EXPECT_EQ(fake.tool->calls().size(), 1u); // the test never started
}

// Cancelled before anything starts: the probe fails at once and the prompt is never asked.
TEST(ProbeCommands, CancelledBeforeTheProbe) {
    FakeSevenZip fake("Encrypted = +\n");
    ArchiveEngine engine(fake.resources);
    engine.cancel();
    Prompt prompt;
    EXPECT_EQ(failureMessageOf([&] { engine.extractionPassword(fake.dir / "x.zip", "", prompt.function()); }),
              cancelled);
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace
