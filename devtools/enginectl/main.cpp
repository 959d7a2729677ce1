// enginectl: runs one request through the archive engine and prints what the
// engine reports as JSON lines.  A developer tool for integration tests,
// benchmarks and reviews; not part of the application.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/EngineProcess.h"
#include "engine/process/PasswordLine.h"
#include "engine/text/Json.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace loomia;

namespace {

// Printed to standard error after the message of every usage error, which exits with status 2.
constexpr const char* usage = "usage:\n"
                              "  enginectl pack   --format RAW [--volume TEXT] [--compression 1|3|5] "
                              "[--password-stdin] --output ARCHIVE "
                              "FILE...\n"
                              "  enginectl unpack [--password-stdin] [--probe] --to FOLDER ARCHIVE\n"
                              "  enginectl test   [--password-stdin] ARCHIVE\n"
                              "  enginectl list   [--password-stdin] ARCHIVE\n"
                              "  enginectl probe  ARCHIVE\n"
                              "common: [--resources DIR]\n";

// The parsed command line: compression defaults to 3 and resources to LOOMIA_DEFAULT_RESOURCES;
// files collects every argument that is not an option, and every argument after "--".
struct Options {
    std::string command;
    std::optional<ArchiveFormat> format;
    std::optional<std::string> volume;
    int compression = 3;
    bool passwordStdin = false;
    bool probe = false;
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> to;
    std::filesystem::path resources = LOOMIA_DEFAULT_RESOURCES;
    std::vector<std::filesystem::path> files;
};

// Lines are written buffered, so a listing of 100,000 rows costs no 100,000
// writes; they are flushed when the progress moves (see wireCallbacks), before
// a question is asked and at the end, so a reader still follows a long run.
void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Used for lines a reader must see at once: errors, questions and the final result.
void printFlushed(const std::string& line) {
    print(line);
    std::fflush(stdout);
}

// Errors of the request itself go to standard output as one JSON line with status 1, unlike usage
// errors, which go to standard error with status 2.
[[noreturn]] void fail(const std::string& message) {
    printFlushed("{\"error\":" + quoteJson(message) + "}");
    std::exit(1);
}

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "enginectl: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

// Options may come in any order after the command, and the command is only checked later in
// runCommand; an unknown format, an unknown option or a missing value ends the program through
// usageError.
Options parse(int argc, char** argv) {
    if (argc < 2) {
        usageError("no command");
    }
    Options options;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument by advancing i, so the loop does not read the value
        // again as a file.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usageError(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--format") {
            options.format = archiveFormatFromRaw(value());
            if (!options.format) {
                usageError("unknown format");
            }
        } else if (arg == "--volume") {
            options.volume = value();
        } else if (arg == "--compression") {
            options.compression = std::stoi(value());
        } else if (arg == "--password-stdin") {
            options.passwordStdin = true;
        } else if (arg == "--probe") {
            options.probe = true;
        } else if (arg == "--output") {
            options.output = value();
        } else if (arg == "--to") {
            options.to = value();
        } else if (arg == "--resources") {
            options.resources = value();
        } else if (arg == "--") {
            for (++i; i < argc; ++i) {
                options.files.emplace_back(argv[i]);
            }
        } else if (arg.starts_with("--")) {
            usageError("unknown option " + arg);
        } else {
            options.files.emplace_back(arg);
        }
    }
    return options;
}

// nullopt at the end of input or on a read error; a trailing '\r' is dropped, so a line ending in
// CRLF gives the same text as one ending in LF.
std::optional<std::string> readLine() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Written into one reused line: a listing prints many rows.
void printRow(const ArchiveEntry& entry, std::string& line) {
    // assign keeps the string's capacity, so after the first rows building a row needs no new
    // allocation; a row reads {"row":{"id":…,"path":…,"dir":false,"size":123,"modified":…}}.
    line.assign("{\"row\":{\"id\":");
    appendQuotedJson(line, entry.id);
    line += ",\"path\":";
    appendQuotedJson(line, entry.path);
    line += entry.isDirectory ? ",\"dir\":true" : ",\"dir\":false";
    line += ",\"size\":";
    // A missing size becomes JSON null; 24 characters hold any 64-bit integer.
    if (entry.size) {
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, *entry.size).ptr;
        line.append(number, end);
    } else {
        line += "null";
    }
    line += ",\"modified\":";
    appendQuotedJson(line, entry.modified);
    line += "}}";
    print(line);
}

void wireCallbacks(ArchiveEngine& engine) {
    engine.emit = [](std::string_view text) { print("{\"emit\":" + quoteJson(text) + "}"); };
    // Flushed whenever the shown percentage (or its absence) changes.
    engine.progress = [shown = std::optional<int>(-1)](std::optional<double> fraction) mutable {
        char number[32];
        if (fraction) {
            // Six significant digits, so 0.4213579 prints as 0.421358.
            std::snprintf(number, sizeof number, "%.6g", *fraction);
        }
        print(std::string("{\"progress\":") + (fraction ? number : "null") + "}");
        const std::optional<int> percent =
            fraction ? std::optional<int>(static_cast<int>(*fraction * 100)) : std::nullopt;
        if (percent != shown) {
            shown = percent;
            std::fflush(stdout);
        }
    };
    // Entry lines stay buffered until a change of percent or a flushed line writes them out.
    engine.entryProgress = [](std::string_view name, int done, int expected) {
        print("{\"entry\":{\"name\":" + quoteJson(name) + ",\"done\":" + std::to_string(done) +
              ",\"expected\":" + std::to_string(expected) + "}}");
    };
}

// The password question of the probe: asked on standard output, answered
// by a line of standard input (none at its end).
std::optional<std::string> askForPassword(bool wasWrong) {
    // Flushed before reading, so a program driving enginectl through pipes sees the question
    // before it has to answer.
    printFlushed(std::string("{\"ask\":{\"wasWrong\":") + (wasWrong ? "true" : "false") + "}}");
    return readLine();
}

// With --password-stdin the first line of standard input is the password, and end of input gives
// an empty one; without it the password is empty. The string is handed to WipedOnExit for the
// whole function.
int runCommand(ArchiveEngine& engine, const Options& options) {
    std::string password;
    const WipedOnExit wiped(password);
    if (options.passwordStdin) {
        password = readLine().value_or("");
    }
    if (options.command == "pack") {
        if (!options.format || !options.output) {
            usageError("pack needs --format and --output");
        }
        ArchiveRequest request{.action = ArchiveAction::pack,
                               .format = *options.format,
                               .files = options.files,
                               .destination = options.output,
                               .password = password,
                               .volume = options.volume,
                               .compression = options.compression};
        engine.execute(request);
    } else if (options.command == "unpack" || options.command == "test") {
        // unpack and test take exactly one archive.
        if (options.files.size() != 1) {
            usageError("one archive expected");
        }
        const bool unpack = options.command == "unpack";
        if (unpack && !options.to) {
            usageError("unpack needs --to");
        }
        // --probe: as a queue run extracts, the password probe first.
        if (unpack && options.probe) {
            // The probe may replace the given password with one answered through askForPassword
            // before the extraction starts.
            password = engine.extractionPassword(options.files.front(), password, askForPassword);
        }
        ArchiveRequest request{.action = unpack ? ArchiveAction::unpack : ArchiveAction::test,
                               .files = options.files,
                               .destination = unpack ? options.to : std::nullopt,
                               .password = password,
                               .volume = std::nullopt,
                               .compression = 3};
        engine.execute(request);
    } else if (options.command == "list") {
        if (options.files.size() != 1) {
            usageError("one archive expected");
        }
        std::string line;
        // Rows are written as they come, all through one reused line buffer.
        for (const ArchiveEntry& entry : engine.catalog(options.files.front(), password)) {
            printRow(entry, line);
        }
    } else if (options.command == "probe") {
        if (options.files.size() != 1) {
            usageError("one archive expected");
        }
        // Prints the password the probe settled on as a quoted JSON string.
        const std::string chosen = engine.extractionPassword(options.files.front(), password, askForPassword);
        print("{\"password\":" + quoteJson(chosen) + "}");
    } else {
        usageError("unknown command " + options.command);
    }
    // Returns 0 whenever it returns: usage errors exit inside, and failures of the engine arrive
    // in main as exceptions.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Parsing comes first, so a usage error exits before the engine process is prepared.
    const Options options = parse(argc, argv);
    prepareEngineProcess();

    // SIGINT and SIGTERM are taken by a thread of their own that cancels the
    // engine; the request then ends the usual way with the cancellation message.
    // A reader that goes away (enginectl ... | head) must not kill us before
    // the request has cleaned up its work folder; writes then just fail.
    std::signal(SIGPIPE, SIG_IGN);

    // Blocked before any thread is made: threads started afterwards inherit the mask, so SIGINT
    // and SIGTERM reach the program only through sigwait in the thread below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ArchiveEngine engine(options.resources);
    wireCallbacks(engine);
    // Each received signal calls engine.cancel; the detached thread copies the signal set and
    // lives until the process exits.
    std::thread([&engine, signals] {
        int received = 0;
        while (sigwait(&signals, &received) == 0) {
            engine.cancel();
        }
    }).detach();

    // Any std::exception from the request becomes an {"error":…} line with status 1; otherwise
    // {"ok":true} is the last line, and flushing it also writes out any rows still buffered.
    try {
        runCommand(engine, options);
    } catch (const std::exception& error) {
        fail(error.what());
    }
    printFlushed("{\"ok\":true}");
    return 0;
}
