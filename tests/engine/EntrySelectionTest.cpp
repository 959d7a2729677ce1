// Unpacking one chosen entry, as a drag out of the contents browser asks,
// with the real tools: just that entry arrives (a folder with everything in
// it), its name taken as it is and never as a pattern, from ZIP, 7z, TAR
// (also with "./" names) and compressed TARs, which the system TAR reads
// without a decoder in front of it.
#include "engine/ArchiveEngine.h"
#include "support/FakeTool.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

const fs::path resources = LOOMIA_TEST_RESOURCES;

// The regular files below folder, relative to it, sorted.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            files.push_back(item.path().lexically_relative(folder).string());
        }
    }
    std::ranges::sort(files);
    return files;
}

struct Packing {
    std::string name;                   // the archive's file name
    std::vector<std::string> arguments; // bsdtar's, or 7zz's when sevenZip
    bool sevenZip = false;
    bool decodedByTheSystemTar = false; // a compressed TAR
};

void PrintTo(const Packing& packing, std::ostream* out) {
    *out << packing.name;
}

class ChosenEntry : public ::testing::TestWithParam<Packing> {
protected:
    void SetUp() override {
        fs::create_directory(home_ / "tmp");
        tmp_.emplace(home_ / "tmp");
        const fs::path source = home_ / "source";
        writeFile(source / "top.txt", "top");
        writeFile(source / "docs/top.txt", "not the top one");
        writeFile(source / "docs/a*b.txt", "star");
        writeFile(source / "docs/aXb.txt", "what the star would match");
        writeFile(source / "docs/[x].txt", "brackets");
        writeFile(source / "docs/x.txt", "what the brackets would match");
        writeFile(source / "docs/sub/deep.txt", "deep");
        writeFile(source / "docs2/x.txt", "beside");

        const Packing& packing = GetParam();
        archive_ = home_ / packing.name;
        std::vector<std::string> arguments = packing.arguments;
        for (std::string& argument : arguments) {
            if (argument == "ARCHIVE") {
                argument = archive_.string();
            }
        }
        const ProgramResult made =
            runProgram(findProgram(packing.sevenZip ? "7zz" : "bsdtar"), arguments, {.cwd = source});
        ASSERT_EQ(made.status, 0) << made.output;

        // A compressed TAR is read by the system TAR alone: every decoder
        // it could be handed to fails here.
        tools_ = home_ / "tools";
        for (const char* kind : {"x86_64", "shared", "system"}) {
            fs::create_directories(tools_ / "Tools" / kind);
            for (const auto& tool : fs::directory_iterator(resources / "Tools" / kind)) {
                fs::create_symlink(tool.path(), tools_ / "Tools" / kind / tool.path().filename());
            }
        }
        if (packing.decodedByTheSystemTar) {
            for (const char* decoder : {"7zz", "zstd", "lzip", "brotli", "lrzip"}) {
                fs::remove(tools_ / "Tools/shared" / decoder);
                decoders_.emplace_back(tools_ / "Tools/shared" / decoder, "exit 3");
            }
        }
    }

    std::vector<std::string> unpack(const std::string& path, bool folder) {
        const fs::path target = home_ / "target";
        fs::remove_all(target);
        ArchiveEngine engine(tools_);
        engine.execute(ArchiveRequest{.action = ArchiveAction::unpack,
                                      .files = {archive_},
                                      .destination = target,
                                      .only = EntrySelection{.path = path, .folder = folder}});
        return filesIn(target);
    }

    TempDir home_;
    std::optional<PrivateTmpDir> tmp_;
    fs::path archive_;
    fs::path tools_;
    std::vector<FakeTool> decoders_;
};

TEST_P(ChosenEntry, JustTheChosenEntryArrives) {
    using Files = std::vector<std::string>;
    EXPECT_EQ(unpack("top.txt", false), Files{"top.txt"});
    EXPECT_EQ(unpack("docs/a*b.txt", false), Files{"docs/a*b.txt"});
    EXPECT_EQ(unpack("docs/[x].txt", false), Files{"docs/[x].txt"});
    EXPECT_EQ(unpack("docs/sub", true), Files{"docs/sub/deep.txt"});
    EXPECT_EQ(unpack("docs", true), (Files{"docs/[x].txt", "docs/a*b.txt", "docs/aXb.txt",
                                           "docs/sub/deep.txt", "docs/top.txt", "docs/x.txt"}));
    EXPECT_EQ(readFile(home_ / "target/docs/a*b.txt"), "star");
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ChosenEntry,
    ::testing::Values(
        Packing{"a.zip", {"--format", "zip", "-cf", "ARCHIVE", "top.txt", "docs", "docs2"}},
        Packing{"a.7z", {"a", "-bso0", "-bsp0", "ARCHIVE", "top.txt", "docs", "docs2"}, true},
        Packing{"a.tar", {"-cf", "ARCHIVE", "top.txt", "docs", "docs2"}},
        Packing{"dots.tar", {"-cf", "ARCHIVE", "./top.txt", "./docs", "./docs2"}},
        Packing{"a.tar.gz", {"-czf", "ARCHIVE", "top.txt", "docs", "docs2"}, false, true},
        Packing{"a.txz", {"-cJf", "ARCHIVE", "top.txt", "docs", "docs2"}, false, true},
        Packing{"a.tar.zst", {"--zstd", "-cf", "ARCHIVE", "top.txt", "docs", "docs2"}, false, true}),
    [](const ::testing::TestParamInfo<Packing>& param) {
        std::string name = param.param.name;
        std::ranges::replace(name, '.', '_');
        return name;
    });

} // namespace
