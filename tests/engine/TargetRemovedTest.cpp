// The target emptied or removed (rm -rf) while an extraction runs: the
// extraction never reports success, and says which target went.  Each kind
// is read by its real tool, held at a gate once it has written everything,
// so the removal always meets a running extraction.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/ExtractionTarget.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/RecordPipe.h"
#include "support/Requests.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/XipBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One archive kind per test parameter: how it is made, which tool reads it, and how that tool's
// extracting run is recognised.
struct Kind {
    std::string extension;
    std::string tool;     // below Tools/, the one held at the gate
    std::string extracts; // an argument only its extracting run has
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.extension;
}

// A copy of the build's resource folder whose `kind.tool` runs the real one
// and then, when it extracted, says so through `reached` and waits until
// `go` exists.
fs::path gatedResources(const fs::path& root, const Kind& kind, const RecordPipe& reached,
                        const fs::path& go) {
    // Every real tool is linked, so only the gated one differs from the build's resources.
    const fs::path real(LOOMIA_TEST_RESOURCES);
    for (const char* folder : {"Tools/shared", "Tools/system", "Tools/x86_64"}) {
        fs::create_directories(root / folder);
        for (const auto& entry : fs::directory_iterator(real / folder)) {
            fs::create_symlink(entry.path(), root / folder / entry.path().filename());
        }
    }
    const fs::path gated = root / "Tools" / kind.tool;
    const fs::path original = fs::canonical(real / "Tools" / kind.tool);
    // The link is removed first; otherwise writeFile would write through it into the real tool.
    fs::remove(gated);
    // The script runs the real tool and exits with its status if it fails, so the gate only
    // follows a successful run; then, if any argument equals kind.extracts, it appends "reached"
    // to the pipe and polls every 0.02 s until `go` exists.
    writeFile(gated, "#!/bin/sh\n'" + original.string() +
                         "' \"$@\" || exit $?\n"
                         "for a in \"$@\"; do [ \"$a\" = '" +
                         kind.extracts + "' ] || continue\n  echo reached >> '" + reached.path().string() +
                         "'\n  while [ ! -e '" + go.string() + "' ]; do sleep 0.02; done\ndone\n");
    // owner_all gives the owner read, write and execute, so the script can be run.
    fs::permissions(gated, fs::perms::owner_all);
    return root;
}

void makeArchive(const TempDir& dir, const std::string& extension, const fs::path& archive) {
    const fs::path source = dir / "src";
    // Twenty files spread over four folders by i % 4; for example f5 lands in d1 and f8 in d0.
    for (int i = 0; i < 20; ++i) {
        writeFile(source / ("d" + std::to_string(i % 4)) / ("f" + std::to_string(i)),
                  "text " + std::to_string(i));
    }
    ProgramResult made;
    if (extension == "zip") {
        made = runProgram(findProgram("bsdtar"), {"--format", "zip", "-cf", archive.string(), "."},
                          {.cwd = source});
    } else if (extension == "cpio") {
        made = runProgram(findProgram("bsdtar"), {"--format", "newc", "-cf", archive.string(), "."},
                          {.cwd = source});
    } else if (extension == "7z" || extension == "wim") {
        // 7-Zip takes the four folders by name, so the archive holds no "." entry.
        made = runProgram(findProgram("7zz"),
                          {"a", "-t" + extension, "-bso0", "-bsp0", archive.string(), "d0", "d1", "d2", "d3"},
                          {.cwd = source});
    } else if (extension == "iso") {
        made = runProgram(findProgram("xorriso"),
                          {"-as", "mkisofs", "-quiet", "-R", "-o", archive.string(), "."}, {.cwd = source});
    } else if (extension == "aar") {
        made = runProgram(LOOMIA_ENGINECTL, {"pack", "--format", "AAR", "--output", archive.string(),
                                             (source / "d0").string(), (source / "d1").string()});
    } else if (extension == "xip") {
        // The XIP is built in memory from a folder d0 with mode 040755 and five files; no program
        // runs, so the status is set by hand.
        std::vector<CpioItem> items{{.name = "d0", .mode = 040755}};
        for (int i = 0; i < 5; ++i) {
            items.push_back({.name = "d0/f" + std::to_string(i), .data = "text " + std::to_string(i)});
        }
        writeFile(archive, makeXip(items));
        made.status = 0;
    }
    ASSERT_EQ(made.status, 0) << extension << ": " << made.output;
}

class TargetRemoved : public testing::TestWithParam<Kind> {
protected:
    // Extracts into dir/out/a (a folder the run makes) while `meanwhile`
    // runs at the gate; returns the failure's message.
    std::string extractWhile(const std::function<void(const fs::path& target)>& meanwhile) {
        const Kind& kind = GetParam();
        const fs::path archive = dir / ("a." + kind.extension);
        makeArchive(dir, kind.extension, archive);
        RecordPipe reached(dir / "reached");
        const fs::path go = dir / "go";
        const fs::path resources = gatedResources(dir / "res", kind, reached, go);
        const fs::path target = dir / "out/a";
        // The remover waits up to 60 s for the gate, runs `meanwhile`, and writes `go` in every
        // case, so the gated tool never waits for ever, even when the gate was never reached.
        std::thread remover([&] {
            if (waitUntil([&] { return !reached.text().empty(); }, 60s)) {
                meanwhile(target);
            }
            writeFile(go, "");
        });
        ArchiveEngine engine(resources);
        const std::string failure =
            failureMessageOf([&] { engine.execute(readRequest(ArchiveAction::unpack, archive, target)); });
        // The thread is joined before `reached` is checked, so its write of `go` is done.
        remover.join();
        EXPECT_FALSE(reached.text().empty()) << "the extraction never reached the gate";
        return failure;
    }

    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
};

// The private folder where the tools write, inside the target.
fs::path hiddenFolder(const fs::path& target) {
    for (const auto& item : fs::directory_iterator(target)) {
        if (item.path().filename().string().starts_with(".Loomia-")) {
            return item.path();
        }
    }
    return {};
}

} // namespace

TEST_P(TargetRemoved, TheWholeTargetGoes) {
    const std::string failure = extractWhile([](const fs::path& target) { fs::remove_all(target); });
    // The message is the constant, a line feed, then the target's path.
    EXPECT_EQ(failure, std::string(destinationGoneMessage) + "\n" + (dir / "out/a").string());
    EXPECT_FALSE(fs::exists(dir / "out/a"));
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST_P(TargetRemoved, SomeExtractedFilesGo) {
    const std::string failure = extractWhile([](const fs::path& target) {
        // The tools write into the "Inhalt" folder inside the hidden folder; only the first
        // regular file found is removed.
        const fs::path output = hiddenFolder(target) / "Inhalt";
        for (const auto& item : fs::recursive_directory_iterator(output)) {
            if (item.is_regular_file()) {
                fs::remove(item.path());
                return;
            }
        }
        ADD_FAILURE() << "nothing was extracted";
    });
    EXPECT_EQ(failure, std::string(extractedItemsRemovedMessage) + "\n" + (dir / "out/a").string());
    // Even though the user removed only one file, the failed extraction leaves no target behind.
    EXPECT_FALSE(fs::exists(dir / "out/a")) << "nothing of a failed extraction stays";
    EXPECT_EQ(countWorkFolders(), 0u);
}

// zip, cpio and iso are all read by the system TAR, whose extracting run gets -xvkf; each test is
// named after its extension.
INSTANTIATE_TEST_SUITE_P(Kinds, TargetRemoved,
                         testing::Values(Kind{"zip", "system/tar", "-xvkf"},
                                         Kind{"cpio", "system/tar", "-xvkf"},
                                         Kind{"iso", "system/tar", "-xvkf"}, Kind{"7z", "shared/7zz", "x"},
                                         Kind{"wim", "shared/7zz", "x"}, Kind{"aar", "system/aa", "extract"},
                                         Kind{"xip", "system/xip", "--expand"}),
                         [](const auto& test) { return test.param.extension; });
