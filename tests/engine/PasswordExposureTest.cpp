// Passwords never appear on a command line, where every user of the
// computer can read them (/proc/<pid>/cmdline), while the engine extracts and
// tests encrypted archives with the real tools.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Rar5Writer.h"
#include "support/RecordPipe.h"
#include "support/Requests.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

using namespace loomia;
using namespace loomia::test;

namespace {

// Reads the command line of every process on the computer, over and over,
// until it is stopped; keeps those that hold the secret.
class CommandLineSampler {
public:
    explicit CommandLineSampler(std::string secret) : secret_(std::move(secret)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                sweep();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    CommandLineSampler(const CommandLineSampler&) = delete;
    CommandLineSampler& operator=(const CommandLineSampler&) = delete;
    ~CommandLineSampler() { stop(); }

    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::set<std::string> exposures() const {
        std::lock_guard guard(mutex_);
        return exposures_;
    }
    long sweeps() const { return sweeps_; }

private:
    void sweep() {
        // Processes come and go while /proc is read: the iterator must
        // not throw on this thread, so it advances with an error code.
        std::error_code error;
        for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
             it.increment(error)) {
            std::string line;
            try {
                std::ifstream in(it->path() / "cmdline", std::ios::binary);
                line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } catch (const std::ios_base::failure&) {
                continue; // the process ended while it was read
            }
            if (line.find(secret_) != std::string::npos) {
                std::lock_guard guard(mutex_);
                exposures_.insert(line);
            }
        }
        ++sweeps_;
    }

    const std::string secret_;
    std::atomic<bool> stop_{false};
    std::atomic<long> sweeps_{0};
    mutable std::mutex mutex_;
    std::set<std::string> exposures_;
    std::thread thread_;
};

// A copy of the resource folder whose tools log their arguments before
// running the real ones, so every command line the engine starts is seen,
// however short the tool's run.
class LoggedResources {
public:
    explicit LoggedResources(const std::filesystem::path& root) : root_(root), log_(root / "argv.log") {
        const std::filesystem::path real(LOOMIA_TEST_RESOURCES);
        for (const char* folder : {"Tools/shared", "Tools/system", "Tools/x86_64"}) {
            std::filesystem::create_directories(root_ / folder);
            for (const auto& entry : std::filesystem::directory_iterator(real / folder)) {
                if (!std::filesystem::exists(entry.path())) {
                    continue; // a tool that is not installed (the RAR packer)
                }
                const std::filesystem::path wrapper = root_ / folder / entry.path().filename();
                writeFile(wrapper, "#!/bin/bash\nprintf '%s\\n' \"$*\" >> '" + log_.path().string() +
                                       "'\nexec -a \"$0\" '" +
                                       std::filesystem::canonical(entry.path()).string() + "' \"$@\"\n");
                std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
            }
        }
    }
    const std::filesystem::path& path() const { return root_; }
    std::string commandLines() { return log_.text(); }

private:
    std::filesystem::path root_;
    // A pipe: the tools run confined.
    RecordPipe log_;
};

void run7zz(const std::vector<std::string>& arguments, const std::string& input = {}) {
    const ProgramResult result = runProgram(findProgram("7zz"), arguments, {.input = input});
    ASSERT_EQ(result.status, 0) << result.output;
}

} // namespace

TEST(PasswordExposure, NoCommandLineHoldsThePasswordWhileExtractingAndTesting) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    LoggedResources resources(dir / "res");
    // A text found nowhere else; the 7z password also holds a carriage return.
    const std::string secret = "Geheim-" + dir.path().filename().string();
    const std::string withReturn = secret + "\rzwei";

    writeFile(dir / "src/hello.txt", "hello, world\n");
    // The fixtures are made before anything is watched; the passwords travel
    // on standard input here too.
    run7zz(
        {"a", "-tzip", "-mem=AES256", "-p", (dir / "secret.zip").string(), (dir / "src/hello.txt").string()},
        secret + "\n");
    run7zz({"a", "-t7z", "-mhe=on", "-p", (dir / "secret.7z").string(), (dir / "src/hello.txt").string()},
           withReturn + "\n");
    writeFile(dir / "secret.rar", makeRar5({{"hello.txt", "hello, world\n"}}, {.password = secret}));
    // No tool here makes a Compact Pro archive: this file is none, so unar
    // fails, but it is started with the password as it would be.
    writeFile(dir / "secret.cpt", "not a Compact Pro archive");

    struct Case {
        std::string archive;
        std::string password;
        bool succeeds = true;
    };
    const std::vector<Case> cases{{"secret.zip", secret},
                                  {"secret.7z", withReturn},
                                  {"secret.rar", secret},
                                  {"secret.cpt", secret, false}};

    CommandLineSampler sampler(secret);
    for (const Case& c : cases) {
        for (const ArchiveAction action : {ArchiveAction::unpack, ArchiveAction::test}) {
            SCOPED_TRACE(c.archive + (action == ArchiveAction::unpack ? " unpack" : " test"));
            const std::filesystem::path out = dir / ("out-" + c.archive);
            ArchiveEngine engine(resources.path());
            const std::string failure = failureMessageOf(
                [&] { engine.execute(readRequest(action, dir / c.archive, out, c.password)); });
            EXPECT_EQ(failure == noFailure, c.succeeds) << failure;
            if (c.succeeds && action == ArchiveAction::unpack) {
                EXPECT_EQ(readFile(out / "hello.txt"), "hello, world\n");
            }
        }
    }
    sampler.stop();

    EXPECT_TRUE(sampler.exposures().empty()) << *sampler.exposures().begin();
    EXPECT_GT(sampler.sweeps(), 0);
    const std::string lines = resources.commandLines();
    EXPECT_EQ(lines.find(secret), std::string::npos) << lines;
    // Every kind of tool was started: 7-Zip, the system TAR, the RAR reader, unar.
    for (const char* started : {"t -y -bsp1", "-xvkf", "x -cfg- -@ -y -p -o-", "-D -s -o"}) {
        EXPECT_NE(lines.find(started), std::string::npos) << started << " in\n" << lines;
    }
}

// A line feed cannot travel where the tools read one line: such a password
// is refused before any tool starts, never put on the command line.
TEST(PasswordExposure, PasswordWithLineFeedIsRefused) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    LoggedResources resources(dir / "res");
    for (const char* name : {"a.zip", "a.7z", "a.rar", "a.cpt"}) {
        writeFile(dir / name, "");
        ArchiveEngine engine(resources.path());
        EXPECT_EQ(failureMessageOf([&] {
                      engine.execute(readRequest(ArchiveAction::test, dir / name, dir / "out", "two\nlines"));
                  }),
                  "Ein Passwort mit Zeilenumbruch kann diesem Archivwerkzeug nicht übergeben werden.")
            << name;
    }
    EXPECT_EQ(resources.commandLines().find("two"), std::string::npos);
    EXPECT_EQ(countWorkFolders(), 0u);
}
