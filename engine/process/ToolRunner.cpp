#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/OutputScanner.h"
#include "engine/process/PipeReader.h"
#include "engine/process/PromptWatch.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace loomia {

namespace {

constexpr int maxTerminalAnswers = 4;

// The tools' environment: the application's, with these entries added or
// replaced.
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

// Reads the tool's terminal to its end, typing the answer whenever the
// prompt appears; the scanner gets the output without the prompts.
void drainAnswering(PipeReader& reader, ChildProcess& process, OutputScanner& scanner,
                    const RunOptions::TerminalAnswer& answer) {
    PromptWatch watch(answer.prompt);
    const std::string typed = answer.answer + "\n";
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
}

} // namespace

// Keeps the engine's record of the running tool in step with the process:
// set under the lock at launch, cleared once the tool has exited.
class RunningTool {
public:
    RunningTool(ArchiveEngine& engine, const std::filesystem::path& tool,
                const std::vector<std::string>& arguments, const SpawnOptions& options)
        : engine_(engine) {
        std::lock_guard guard(engine_.lock_);
        if (engine_.stopped_) {
            throw ArchiveFailure(std::string(cancelledBeforeLaunchMessage));
        }
        process_.emplace(tool, arguments, options);
        engine_.current_ = process_->pid();
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    ~RunningTool() { forget(); }

    ChildProcess& process() { return *process_; }

    void forget() {
        std::lock_guard guard(engine_.lock_);
        engine_.current_.reset();
    }

private:
    ArchiveEngine& engine_;
    std::optional<ChildProcess> process_;
};

std::string ArchiveEngine::run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                               const RunOptions& options) {
    if (isCancelled()) {
        throw ArchiveFailure(std::string(cancelledMessage));
    }
    SpawnOptions spawn;
    spawn.cwd = options.cwd;
    spawn.stdinPayload = options.stdinPayload;
    spawn.onTerminal = options.terminalAnswer.has_value();
    spawn.discardStandardOutput = options.discardOutput;
    spawn.environment = toolEnvironment();

    RunningTool running(*this, tool, arguments, spawn);
    ChildProcess& process = running.process();

    OutputScanner scanner(*this, options.capture, options.entryTotal, options.failingLines,
                          options.captureInto);
    scanner.start();

    {
        // Should a callback throw, the tool's group is killed so the reading
        // thread sees the end of the pipe.
        PipeReader reader(process.output(), [&process] { process.kill(); });
        if (options.terminalAnswer) {
            drainAnswering(reader, process, scanner, *options.terminalAnswer);
        } else {
            reader.drain([&scanner](std::string_view chunk) { scanner.feed(chunk); });
        }
    }
    scanner.finish();
    process.closeOutput();
    process.waitForExit();
    running.forget();
    const int status = process.reap();

    if (isCancelled()) {
        throw ArchiveFailure(std::string(cancelledMessage));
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
    throw ArchiveFailure("Vorgang fehlgeschlagen (Code " + std::to_string(status) +
                         "). Details stehen im Protokoll. Prüfe Passwort, Archivteile und freien Speicher.");
}

} // namespace loomia
