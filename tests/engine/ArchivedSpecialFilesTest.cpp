// Device nodes, pipes and sockets stored in an archive are never created,
// whoever extracts it (root could make any of them, every user a pipe): each
// is logged as skipped and everything else lands.
#include "engine/ArchiveEngine.h"
#include "support/EngineRecorder.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/TempDir.h"
#include "support/UdifImages.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// Every item below folder, with its kind.
std::vector<std::string> itemsIn(const fs::path& folder) {
    std::vector<std::string> items;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const auto kind = item.symlink_status().type();
        items.push_back(fs::relative(item.path(), folder).string() + (kind == fs::file_type::regular ? " file"
                                                                      : kind == fs::file_type::directory
                                                                          ? " folder"
                                                                          : " special"));
    }
    std::ranges::sort(items);
    return items;
}

// The archive is written from a description of its entries, so making it
// needs no privileges either.
void extractsOnlyTheOrdinaryEntries(const std::string& format) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    writeFile(dir / "content", "data");
    writeFile(dir / "entries", "#mtree\n"
                               "./f type=file mode=0644 contents=" +
                                   (dir / "content").string() +
                                   "\n"
                                   "./dev type=dir mode=0755\n"
                                   "./dev/sda type=block device=native,8,0 mode=0666\n"
                                   "./dev/null type=char device=native,1,3 mode=0666\n"
                                   "./dev/pipe type=fifo mode=0666\n"
                                   "./dev/g type=file mode=0644 contents=" +
                                   (dir / "content").string() + "\n");
    const fs::path archive = dir / ("a." + format);
    // A disk image holds an ISO 9660 volume with Rock Ridge entries.
    const bool image = format == "dmg";
    const fs::path written = image ? dir / "volume.iso" : archive;
    std::vector<std::string> arguments{"-cf", written.string(), "@" + (dir / "entries").string()};
    if (format == "cpio") {
        arguments.insert(arguments.begin(), {"--format", "newc"});
    } else if (format == "tar.gz") {
        arguments.insert(arguments.begin(), "-z");
    } else if (format == "iso" || image) {
        arguments.insert(arguments.begin(), {"--format", "iso9660"});
    }
    const ProgramResult made = runProgram(findProgram("bsdtar"), arguments);
    ASSERT_EQ(made.status, 0) << made.output;
    if (image) {
        writeFile(archive, makeRawImage(readFile(written)));
    }

    const fs::path target = dir / "target";
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, archive, target));

    EXPECT_EQ(itemsIn(target), (std::vector<std::string>{"dev folder", "dev/g file", "f file"}));
    const std::string log = recorder.log();
    // A TAR names its entries as written, a volume without "./".
    const std::string prefix = format == "iso" || image ? "" : "./";
    for (const char* name : {"dev/sda", "dev/null", "dev/pipe"}) {
        EXPECT_NE(log.find("Übersprungen (Pipe, Socket oder Gerät): " + prefix + name + "\n"),
                  std::string::npos)
            << log;
    }
}

class ArchivedSpecialFiles : public testing::TestWithParam<std::string> {};

} // namespace

// As root (the test suite's user) the tools could create any of them.
TEST_P(ArchivedSpecialFiles, AreSkippedAndLogged) {
    extractsOnlyTheOrdinaryEntries(GetParam());
}

// Another user cannot make device nodes at all, which must not fail the
// extraction either.
TEST_P(ArchivedSpecialFiles, AreSkippedAndLoggedForAnUnprivilegedUser) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    extractsOnlyTheOrdinaryEntries(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchivedSpecialFiles,
                         testing::Values("tar", "cpio", "tar.gz", "iso", "dmg"),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::ranges::replace(name, '.', '_');
                             return name;
                         });
