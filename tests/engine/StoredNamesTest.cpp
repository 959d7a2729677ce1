// Listings of single compressed files (and the TARs inside them) show each
// name exactly as stored: a line feed, bytes that are no UTF-8 and a
// backslash are parts of a POSIX name, not escapes or folder separators.
#include "engine/ArchiveEngine.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace loomia;
using namespace loomia::test;

namespace {

const std::vector<std::string> oddNames{"line\nfeed", "latin\xe9-1", "back\\slash", "tab\there",
                                        "Gr\xc3\xbc\xc3\x9f"
                                        "e"};

std::vector<std::string> paths(const std::vector<ArchiveEntry>& rows) {
    std::vector<std::string> result;
    for (const ArchiveEntry& row : rows) {
        result.push_back(row.path);
    }
    std::ranges::sort(result);
    return result;
}

} // namespace

TEST(StoredNames, CompressedTarListsNamesAsStored) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    std::vector<std::string> arguments{"-czf", (dir / "odd.tar.gz").string(), "-C", (dir / "src").string()};
    std::vector<std::string> expected;
    for (const std::string& name : oddNames) {
        writeFile(dir / "src" / name, "x");
        arguments.push_back(name);
        expected.push_back(name);
    }
    std::ranges::sort(expected);
    const ProgramResult made = runProgram("/usr/bin/bsdtar", arguments);
    ASSERT_EQ(made.status, 0) << made.output;

    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_EQ(paths(engine.catalog(dir / "odd.tar.gz", "")), expected);
}

TEST(StoredNames, SingleCompressedFileListsItsStoredName) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    for (const std::string& name : oddNames) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(dir / "src");
        writeFile(dir / "src" / name, "x");
        // gzip keeps the original name in its header; 7-Zip decodes to it.
        const ProgramResult made = runProgram(
            "/bin/sh", {"-c", "gzip -N -c -- \"$1\" > ../one.gz", "sh", name}, {.cwd = dir / "src"});
        ASSERT_EQ(made.status, 0) << made.output;
        EXPECT_EQ(paths(engine.catalog(dir / "one.gz", "")), std::vector<std::string>{name});
    }
}
