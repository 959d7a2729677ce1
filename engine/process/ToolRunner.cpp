#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/FeedPipes.h"
#include "engine/process/OutputFilter.h"
#include "engine/process/OutputScanner.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/PipeReader.h"
#include "engine/process/PromptWatch.h"
#include "engine/process/RunningTool.h"
#include "engine/process/WriteWatch.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace loomia {

std::vector<std::string> toolEnvironment() {
    // en_US.UTF-8 is not installed on Debian by default, and without a UTF-8
    // locale bsdtar skips names it cannot convert.
    std::vector<std::string> entries{"LRZIP=NOCONFIG", "LC_ALL=C.UTF-8"};
    // Without TZ the C library checks /etc/localtime again for every
    // timestamp it converts (two file status calls per entry of a listing).
    if (std::getenv("TZ") == nullptr) {
        entries.emplace_back("TZ=:/etc/localtime");
    }
    return entries;
}

void requireUnharmed(const WriteWatch::Findings& findings, const ToolWorkspace& workspace) {
    if (findings.removed) {
        throw ArchiveFailure(std::string(extractedItemsRemovedMessage) + "\n" + workspace.shown.string());
    }
    if (findings.outOfSpace) {
        throw ArchiveFailure(std::string(notEnoughSpaceMessage) + "\n" + workspace.shown.string());
    }
}

SpawnOptions toolSpawnOptions(const ArchiveEngine& engine) {
    SpawnOptions spawn;
    spawn.folder = engine.toolFolder();
    spawn.refuseSpecialFiles = engine.refusesSpecialFiles();
    if (engine.confinesTools()) {
        spawn.confinedTo = engine.toolWorkspace().folder;
    }
    // A single file as large as the rest of the free space (a bomb of one
    // file) cannot slip past the watch between two of its looks.
    if (const WriteWatch* watch = engine.toolWorkspace().watch) {
        if (const std::optional<std::uint64_t> room = watch->room()) {
            spawn.fileSizeLimit = std::max<std::uint64_t>(*room, 1);
        }
    }
    spawn.environment = toolEnvironment();
    if (const ToolWorkspace& workspace = engine.toolWorkspace(); !workspace.temporary.empty()) {
        spawn.environment.push_back("TMPDIR=" + workspace.temporary.string());
    }
    return spawn;
}

RunOptions::~RunOptions() {
    wipePassword(stdinPayload);
    if (terminalAnswer) {
        wipePassword(terminalAnswer->answer);
    }
}

namespace {

constexpr int maxTerminalAnswers = 4;

// Reads the tool's terminal to its end, typing the answer whenever the
// prompt appears; the scanner gets the output without the prompts.
void drainAnswering(PipeReader& reader, ChildProcess& process, OutputScanner& scanner,
                    const RunOptions::TerminalAnswer& answer) {
    PromptWatch watch(answer.prompt);
    std::string typed = answer.answer + "\n";
    int answers = 0;
    std::string text;
    reader.drain([&](std::string_view chunk) {
        text.clear();
        for (int asked = watch.feed(chunk, text); asked > 0; --asked) {
            // The tools ask once; asking again means the answer was wrong.
            if (++answers > maxTerminalAnswers) {
                process.kill();
                break;
            }
            process.answer(typed);
        }
        scanner.feed(text);
    });
    scanner.feed(watch.finish());
    wipePassword(typed);
}

// How the tool is started: its folder, standard input and output, and the
// environment every tool gets.
SpawnOptions spawnOptionsFor(const RunOptions& options, const ArchiveEngine& engine) {
    SpawnOptions spawn = toolSpawnOptions(engine);
    spawn.cwd = options.cwd;
    spawn.stdinPayload = options.stdinPayload;
    spawn.onTerminal = options.terminalAnswer.has_value();
    spawn.discardStandardOutput = options.discardOutput;
    return spawn;
}

// The decoder's messages follow the fed tool's, line by line.
void logFeederMessages(ArchiveEngine& engine, FeedPipes& feed) {
    feed.closeMessages();
    OutputScanner feederScanner(engine, false, std::nullopt);
    feederScanner.feed(feed.feederMessages());
    feederScanner.finish();
}

} // namespace

std::string ArchiveEngine::run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                               const RunOptions& options) {
    if (isCancelled()) {
        throw ArchiveFailure(std::string(cancelledMessage));
    }
    SpawnOptions spawn = spawnOptionsFor(options, *this);
    std::optional<FeedPipes> feed;
    if (options.feeder) {
        feed.emplace(spawn, options.discardOutput);
    }

    RunningTool running(*this, tool, arguments, spawn);
    ChildProcess& process = running.process();
    ChildProcess* const feeder = feed ? &feed->start(running, *options.feeder, spawn) : nullptr;

    OutputScanner scanner(*this, options.capture, options.entryTotal, options.failingLines,
                          options.captureInto);
    if (options.entryNames) {
        scanner.reportEntryNames();
    }
    scanner.filterThrough(options.outputFilter);
    scanner.start();

    {
        // Should a callback throw, the tool's group is killed so the reading
        // thread sees the end of the pipe.
        PipeReader reader(feed ? feed->messages() : process.output(), [&process, feeder] {
            process.kill();
            if (feeder) {
                feeder->kill();
            }
        });
        if (options.terminalAnswer) {
            drainAnswering(reader, process, scanner, *options.terminalAnswer);
        } else {
            reader.drain([&](std::string_view chunk) {
                scanner.feed(chunk);
                if (feed) {
                    feed->reportProgress(*this);
                }
            });
        }
    }
    scanner.finish();
    process.closeOutput();
    if (feed) {
        logFeederMessages(*this, *feed);
        feeder->waitForExit();
    }
    process.waitForExit();
    running.forget();
    int status = process.reap();
    if (options.outputFilter) {
        status = options.outputFilter->status(status);
    }
    if (feeder) {
        status = FeedPipes::combinedStatus(status, feeder->reap());
    }

    if (isCancelled()) {
        throw ArchiveFailure(std::string(cancelledMessage));
    }
    // What the read's watch saw while the tool ran (it stopped the tool),
    // or a file the tool was refused to grow beyond the free space.
    if (WriteWatch* watch = toolWorkspace().watch) {
        WriteWatch::Findings findings = watch->findings();
        findings.outOfSpace = findings.outOfSpace || (status != 0 && scanner.sawFileTooLarge());
        requireUnharmed(findings, toolWorkspace());
    }
    if (status == 0 && options.outputFilter && !options.allowFailure) {
        if (std::optional<std::string> failure = options.outputFilter->failure()) {
            throw ArchiveFailure(std::move(*failure));
        }
    }
    if (status == 0 && scanner.sawFailingLine() && !options.allowFailure) {
        if (options.capture) {
            emit(scanner.output());
        }
        throw ArchiveFailure(std::string(damagedArchiveMessage));
    }
    if (status == 0 || options.allowFailure) {
        if (!options.capture) {
            progress(1.0);
        }
        return std::move(scanner.output());
    }
    if (options.capture && !scanner.output().empty()) {
        emit(scanner.output());
    }
    const std::string failed =
        "Vorgang fehlgeschlagen (Code " + std::to_string(status) +
        "). Details stehen im Protokoll. Prüfe Passwort, Archivteile und freien Speicher.";
    if (spawn.confinedTo >= 0 && scanner.sawReadOnly()) {
        // Everything but the tool's own folder is read-only for it: what it
        // was refused lay outside, where the archive sent it.
        throw ArchiveFailure(std::string(changeOutsideRefusedMessage));
    }
    if (scanner.sawNameTooLong()) {
        // An entry's name is longer than the file system allows: said first,
        // the tool's lines in the log name the entry.
        throw ArchiveFailure(std::string(nameTooLongSentence) + "\n" + failed);
    }
    throw ArchiveFailure(failed);
}

} // namespace loomia
