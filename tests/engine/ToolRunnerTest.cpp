// The runner against real processes: tiny fake tools that print scripted
// output in chosen chunks and record their arguments.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/FakeTool.h"
#include "support/ProcessState.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace loomia;
using namespace loomia::test;
using namespace std::chrono_literals;

namespace {

// The expected text when a tool exits with status 3; the crash case below shows that a tool killed
// by a signal reports the signal number in the same place instead.
const std::string failureMessage = "Vorgang fehlgeschlagen (Code 3). Details stehen im Protokoll. Prüfe "
                                   "Passwort, Archivteile und freien Speicher.";

// Each test gets a fresh temporary folder that serves as the engine's resource folder, and a
// recorder attached to the engine that collects the emitted chunks, progress values and entries.
// The members are built in declaration order, so the engine sees a real path and the recorder a
// constructed engine; reordering them would break both.
class ToolRunner : public ::testing::Test {
protected:
    TempDir dir;
    ArchiveEngine engine{dir.path()};
    EngineRecorder recorder{engine};

    // Every call uses the same path, Tools/shared/fake, so a test that needs two tools side by
    // side names the second one itself.
    FakeTool fake(const std::string& body) { return FakeTool(dir / "Tools/shared/fake", body); }
};

} // namespace

TEST_F(ToolRunner, ArgumentsPassedExactlyAndProgressCompletes) {
    const FakeTool tool = fake("printf 'working\\n'");
    // The empty argument, the "--", the variable reference, the glob and the semicolon would all
    // be altered or split by a shell, so an exact match of the recorded call proves they are
    // passed as separate words untouched.
    const std::vector<std::string> args{"x", "--", "a file with spaces", "", "$HOME", "*", "-p;rm -rf /"};
    EXPECT_EQ(engine.run(tool.path(), args), "");
    ASSERT_EQ(tool.calls().size(), 1u);
    EXPECT_EQ(tool.calls()[0], args);
    EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"working\n"}));
    // Plain output without a percentage gives an unknown value first; 1.0 follows only on success,
    // and a run without capture returns an empty string.
    EXPECT_EQ(recorder.progress, (std::vector<std::optional<double>>{std::nullopt, 1.0}));
}

TEST_F(ToolRunner, PercentagesAndBackspacesInSeparateChunks) {
    // Pauses make separate chunks likely, not certain: a busy machine may hand
    // two writes over as one chunk, which only hides intermediate values.  The
    // exact chunk rules are pinned in the scanner's own tests.
    const FakeTool tool = fake("printf 'abc 4'; sleep 0.15; printf '2%%\\n'; sleep 0.15;"
                               "printf '12%%\\b\\b\\b'; sleep 0.15; printf '13%%'");
    engine.run(tool.path(), {});
    // Every value the tool can produce, in order; chunking may drop intermediate ones but never
    // reorder them.
    const std::vector<std::optional<double>> all{std::nullopt, 0.42, 0.12, 0.13, 1.0};
    std::size_t next = 0;
    // Checks that the observed values are a subsequence of all: for each value, next skips forward
    // to its match. For example, {nullopt, 0.42, 0.13, 1.0} passes by skipping 0.12, while a 0.12
    // after 0.13 runs next past the end.
    for (const auto& value : recorder.progress) {
        while (next < all.size() && all[next] != value) {
            ++next;
        }
        ASSERT_LT(next, all.size()) << "unexpected or out-of-order progress value";
        ++next;
    }
    ASSERT_GE(recorder.progress.size(), 3u);
    EXPECT_EQ(recorder.progress.front(), std::nullopt);
    EXPECT_EQ(recorder.progress[recorder.progress.size() - 2], 0.13);
    EXPECT_EQ(recorder.progress.back(), 1.0);
    // The "4" and "2%" written apart are read as one 42 and emitted as one line, and the run of
    // three backspaces shows up as a single one after "12%".
    EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"abc 42%\n", "12%\b", "13%"}));
}

TEST_F(ToolRunner, CountedEntriesOfTheTarTool) {
    const FakeTool tool = fake("printf 'x a\\nx b\\n'; sleep 0.05; printf 'x c\\nx d\\nx e\\nx f\\n'");
    // With a known total, progress starts at 0.0 and each "x name" line is one entry: 1/4, 2/4,
    // 3/4, then capped at 0.99 from the fourth line on, even though six lines arrive. Only the
    // finish gives 1.0, and the last entry carries the counts 6 and 4, past the given total.
    engine.run(tool.path(), {}, {.entryTotal = 4});
    EXPECT_EQ(recorder.progress,
              (std::vector<std::optional<double>>{0.0, 0.25, 0.5, 0.75, 0.99, 0.99, 0.99, 1.0}));
    ASSERT_EQ(recorder.entries.size(), 6u);
    EXPECT_EQ(recorder.entries.back(), (EngineRecorder::Entry{"f", 6, 4}));
}

TEST_F(ToolRunner, CaptureEmitsOnlyTheWholeTextOnFailure) {
    const FakeTool ok = fake("printf 'Path = a\\nSize = 1\\n'; printf 'no end'");
    // Capture returns the whole output, including the last line without a line break, and emits
    // nothing while running.
    EXPECT_EQ(engine.run(ok.path(), {}, {.capture = true}), "Path = a\nSize = 1\nno end");
    EXPECT_TRUE(recorder.emitted.empty());
    EXPECT_EQ(recorder.progress, (std::vector<std::optional<double>>{std::nullopt}))
        << "no 1.0 when capturing";

    const FakeTool failing =
        FakeTool(dir / "Tools/shared/failing", "printf 'line 1\\n'; printf 'line 2\\n'; exit 3");
    // On failure the captured text is emitted once, as one chunk, and the failure is thrown after
    // it.
    EXPECT_EQ(failureMessageOf([&] { engine.run(failing.path(), {}, {.capture = true}); }), failureMessage);
    EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"line 1\nline 2\n"}));
}

TEST_F(ToolRunner, ExitStatusRules) {
    const FakeTool tool = fake("printf 'Wrong password\\n'; exit 3");
    EXPECT_EQ(failureMessageOf([&] { engine.run(tool.path(), {}); }), failureMessage);
    // allowFailure turns the same status-3 exit into a normal return of the captured text.
    EXPECT_EQ(engine.run(tool.path(), {}, {.capture = true, .allowFailure = true}), "Wrong password\n");

    const FakeTool crashing = FakeTool(dir / "Tools/shared/crashing", "kill -SEGV $$");
    EXPECT_EQ(
        failureMessageOf([&] { engine.run(crashing.path(), {}); }),
        "Vorgang fehlgeschlagen (Code 11). Details stehen im Protokoll. Prüfe Passwort, Archivteile und "
        "freien Speicher.");
}

// A missing executable surfaces as std::system_error carrying the launch's error code, with the
// path in its text; FAIL is reached only if run returns.
TEST_F(ToolRunner, MissingToolNamesItsPath) {
    const auto missing = dir / "Tools/shared/7zz";
    try {
        engine.run(missing, {"l"});
        FAIL() << "expected a launch error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
    }
}

TEST_F(ToolRunner, EnvironmentWorkingFolderAndStandardInput) {
    const FakeTool tool = fake("printf '%s|%s|%s|' \"$LC_ALL\" \"$LRZIP\" \"$(pwd)\"; cat");
    // A variable set in the test process reaches the tool, so the environment is inherited; it is
    // not unset afterwards.
    setenv("LOOMIA_RUNNER_PROBE", "kept", 1);
    const FakeTool env = FakeTool(dir / "Tools/shared/env", "printf '%s' \"$LOOMIA_RUNNER_PROBE\"");
    EXPECT_EQ(engine.run(env.path(), {}, {.capture = true}), "kept");

    std::filesystem::create_directories(dir / "work");
    // LC_ALL and LRZIP are set for the tool whatever the parent has, and cwd becomes the tool's
    // working folder.
    EXPECT_EQ(engine.run(tool.path(), {}, {.cwd = dir / "work", .capture = true}),
              "C.UTF-8|NOCONFIG|" + (dir / "work").string() + "|")
        << "standard input is the null device: cat ends at once";
    // A stdinPayload is written to the tool's standard input, so cat echoes it back after the
    // fixed fields.
    EXPECT_EQ(engine.run(tool.path(), {}, {.cwd = dir / "work", .capture = true, .stdinPayload = "geheim\n"}),
              "C.UTF-8|NOCONFIG|" + (dir / "work").string() + "|geheim\n");
}

TEST_F(ToolRunner, NoChildIsLeftBehind) {
    const FakeTool tool = fake("exit 0");
    for (int i = 0; i < 3; ++i) {
        engine.run(tool.path(), {});
    }
    // waitpid(-1, WNOHANG) fails with ECHILD only when the process has no child at all, finished
    // or running, so each of the three runs reaped its own. errno is read right after, before any
    // other call can change it.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ToolRunner, CancelBeforeRunNeverStartsTheTool) {
    const FakeTool tool = fake("exit 0");
    // A second cancel changes nothing.
    engine.cancel();
    engine.cancel();
    EXPECT_TRUE(engine.isCancelled());
    EXPECT_EQ(failureMessageOf([&] { engine.run(tool.path(), {}); }),
              "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.");
    // The cancelled run fails before launching, so the tool records no call.
    EXPECT_TRUE(tool.calls().empty());
}

TEST_F(ToolRunner, CancelDuringRunEndsTheToolAndItsChildren) {
    const auto pids = dir / "pids";
    // The script writes its background child's pid first, then its own, then waits for the child's
    // 30-second sleep. Once the own-pid file is non-empty, the child file is already complete.
    const FakeTool tool = fake("sleep 30 & echo $! > '" + pids.string() + ".child'; echo $$ > '" +
                               pids.string() + "'; printf '5%%\\n'; wait");
    std::string message;
    const auto started = std::chrono::steady_clock::now();
    // run blocks until the tool ends, so it runs on a worker while the test thread cancels.
    std::thread worker([&] { message = failureMessageOf([&] { engine.run(tool.path(), {}); }); });
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(pids) && std::filesystem::file_size(pids) > 0; }));
    const pid_t toolPid = std::stoi(readFile(pids));
    const pid_t childPid = std::stoi(readFile(pids.string() + ".child"));
    engine.cancel();
    worker.join();
    // Well under the child's 30 seconds, so the runner did not wait for the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(message, "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.");
    // The tool itself is gone once run returns; its child is polled because its end may trail
    // slightly.
    EXPECT_TRUE(processEnded(toolPid));
    EXPECT_TRUE(waitUntil([&] { return processEnded(childPid); })) << "the tool's own child stops too";
    EXPECT_EQ(failureMessageOf([&] { engine.run(tool.path(), {}); }),
              "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.")
        << "cancellation is never reset";
}

TEST(TemporaryDirectory, FreshPrivateFolderInTmpdir) {
    TempDir base;
    const char* old = std::getenv("TMPDIR");
    // getenv's pointer may be invalidated by setenv, so the old value is copied first.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    ArchiveEngine engine(base.path());
    const auto a = engine.temporaryDirectory();
    const auto b = engine.temporaryDirectory();
    if (old) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), base.path());
    EXPECT_TRUE(a.filename().string().starts_with("Loomia-"));
    // Two calls give distinct names of a fixed length, the prefix plus exactly 36 characters,
    // directly in TMPDIR, with only the owner's read, write and search bits set.
    EXPECT_EQ(a.filename().string().size(), std::string("Loomia-").size() + 36);
    EXPECT_EQ(std::filesystem::status(a).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// Tools named rar and archive-reader come from the architecture folder, the others from shared,
// and system tools from Tools/system.
TEST(ToolLocations, ResourceFolderLayout) {
    const ArchiveEngine engine("/res");
    EXPECT_EQ(engine.tool("rar"), "/res/Tools/x86_64/rar");
    EXPECT_EQ(engine.tool("archive-reader"), "/res/Tools/x86_64/archive-reader");
    EXPECT_EQ(engine.tool("7zz"), "/res/Tools/shared/7zz");
    EXPECT_EQ(engine.tool("unshieldv3"), "/res/Tools/shared/unshieldv3");
    EXPECT_EQ(engine.systemTool(SystemTool::tar), "/res/Tools/system/tar");
    EXPECT_EQ(engine.systemTool(SystemTool::xip), "/res/Tools/system/xip");
}

// readPrefix returns at most the asked number of bytes, fewer when the file is shorter, and throws
// for a missing file.
TEST(ReadPrefix, ShortFilesAndErrors) {
    TempDir dir;
    writeFile(dir / "short", "PK");
    EXPECT_EQ(ArchiveEngine::readPrefix(dir / "short", 8), (std::vector<std::uint8_t>{'P', 'K'}));
    EXPECT_EQ(ArchiveEngine::readPrefix(dir / "short", 1), (std::vector<std::uint8_t>{'P'}));
    EXPECT_THROW(ArchiveEngine::readPrefix(dir / "missing", 2), std::filesystem::filesystem_error);
}

// Without TZ the C library looks at /etc/localtime again for every time it
// converts; the tools get it named once, unless Loomia's own TZ says otherwise.
TEST_F(ToolRunner, ToolsGetATimeZoneWhenLoomiaHasNone) {
    const FakeTool tool = fake("printf '%s' \"${TZ-unset}\"");
    {
        // ScopedEnv puts TZ back afterwards; unsetenv then removes it entirely, because
        // ${TZ-unset} tells an absent TZ from an empty one.
        ScopedEnv zone("TZ", "");
        ::unsetenv("TZ");
        EXPECT_EQ(engine.run(tool.path(), {}, {.capture = true}), ":/etc/localtime");
    }
    ScopedEnv zone("TZ", "Europe/Berlin");
    // A TZ that Loomia has itself reaches the tool unchanged.
    EXPECT_EQ(engine.run(tool.path(), {}, {.capture = true}), "Europe/Berlin");
}

// A tool that asks for its password only on a terminal gets the answer there,
// exactly (a carriage return included); the question stays out of its output.
TEST_F(ToolRunner, TerminalQuestionIsAnsweredAndKeptOutOfTheOutput) {
    // The script exits 3 unless its standard input is a terminal, so the test passes only if the
    // runner supplies one; IFS= and read -r keep the carriage return in the saved answer.
    const FakeTool tool = fake("[ -t 0 ] || exit 3; echo before; printf 'Key: '; IFS= read -r key; echo; "
                               "printf '%s' \"$key\" > \"$0.key\"; echo after");
    RunOptions options;
    options.terminalAnswer = RunOptions::TerminalAnswer{"Key: ", "se\rcret"};
    engine.run(tool.path(), {}, options);
    EXPECT_EQ(readFile(tool.path().string() + ".key"), "se\rcret");
    // Only the lines before and after the question are emitted.
    EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"before\n", "after\n"}));
}

// A wrong answer makes the tool ask again; it is stopped after a few tries
// instead of being answered for ever.
TEST_F(ToolRunner, ToolThatKeepsAskingIsStopped) {
    // read fails only at the end of input, so the loop asks without end; the runner must stop it
    // and report an ArchiveFailure.
    const FakeTool tool = fake("while :; do printf 'Key: '; IFS= read -r key || exit 4; done");
    RunOptions options;
    options.terminalAnswer = RunOptions::TerminalAnswer{"Key: ", "wrong"};
    EXPECT_THROW(engine.run(tool.path(), {}, options), ArchiveFailure);
}
