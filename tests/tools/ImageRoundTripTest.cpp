// The engine's disk-image and XIP paths end to end through enginectl: packing
// to DMG and ISO goes through ditto and hdiutil, reading a DMG through hdiutil
// attach and ditto, expanding a XIP through xip.  Skipped while the engine
// still answers that packing and reading are not available.
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"
#include "support/XipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace loomia::test;

namespace {

class ImageRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(tmp());
        writeFile(root() / "top.txt", "top level\n");
        writeFile(root() / "Docs" / "a.txt", "alpha\n");
        writeFile(root() / "Docs" / "Sub" / "b.bin", std::string(300000, 'b'));
        writeFile(root() / "Docs" / "run.sh", "#!/bin/sh\n");
        // More than Joliet's 64 characters, and characters it replaces.
        writeFile(root() / "Docs" / "Ein Name, der länger ist als vierundsechzig Zeichen: a*b?c;d.txt",
                  "lang\n");
        fs::create_symlink("a.txt", root() / "Docs" / "link");
        ::chmod((root() / "Docs" / "run.sh").c_str(), 0755);
        std::int64_t second = 1600000000;
        for (const auto& item : fs::recursive_directory_iterator(root())) {
            const struct timespec times[2] = {{second, 0}, {second, 0}};
            ::utimensat(AT_FDCWD, item.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
            second += 60;
        }
    }

    fs::path root() const { return dir / "root"; }
    // The engine's own temporary folder, so leftovers of one test are seen
    // without counting those of tests running beside it.
    fs::path tmp() const { return dir / "tmp"; }

    ProgramResult enginectl(const std::vector<std::string>& arguments) {
        return runProgram(LOOMIA_ENGINECTL, arguments, {.environment = {"TMPDIR=" + tmp().string()}});
    }

    static bool succeeded(const ProgramResult& run) {
        return run.status == 0 && run.output.find("{\"ok\":true}") != std::string::npos;
    }

    TempDir dir;
};

} // namespace

TEST_F(ImageRoundTrip, DmgAndIsoPackUnpackAndTest) {
    for (const std::string format : {"DMG", "ISO"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / ("packed." + std::string(format == "DMG" ? "dmg" : "iso"));
        const ProgramResult pack = enginectl({"pack", "--format", format, "--output", archive.string(), "--",
                                              (root() / "Docs").string(), (root() / "top.txt").string()});
        ASSERT_TRUE(succeeded(pack)) << pack.output;

        const fs::path out = dir / ("out-" + format);
        const ProgramResult unpack = enginectl({"unpack", "--to", out.string(), archive.string()});
        ASSERT_TRUE(succeeded(unpack)) << unpack.output;
        // A DMG is mounted (unpacked with Rock Ridge) and copied with ditto;
        // an ISO's Rock Ridge names are read by the system TAR: either way
        // exact names, modes, times and links survive.
        TreeComparison comparison;
        comparison.folderTimes = false;
        EXPECT_EQ(treeDifferences(snapshotTree(root()), snapshotTree(out), comparison), "");

        const ProgramResult test = enginectl({"test", archive.string()});
        EXPECT_TRUE(succeeded(test)) << test.output;
        EXPECT_NE(test.output.find("Archiv vollständig gelesen."), std::string::npos) << test.output;
        EXPECT_TRUE(fs::is_empty(tmp())) << "no work folder is left";
    }
}

TEST_F(ImageRoundTrip, DamagedDmgFailsAndLeavesNothingBehind) {
    const fs::path archive = dir / "packed.dmg";
    const ProgramResult pack = enginectl(
        {"pack", "--format", "DMG", "--output", archive.string(), "--", (root() / "Docs").string()});
    ASSERT_TRUE(succeeded(pack)) << pack.output;
    std::string bytes = readFile(archive);
    // Inside the data fork (its length is in the trailer), at fifteen places
    // spread over it: the image's time stamps move its chunks, and a single
    // place may fall into a stored chunk that nothing checks.
    std::uint64_t dataLength = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        dataLength = (dataLength << 8) | static_cast<std::uint8_t>(bytes[bytes.size() - 512 + 32 + i]);
    }
    for (std::uint64_t part = 1; part < 16; ++part) {
        char& byte = bytes[dataLength * part / 16];
        byte = static_cast<char>(byte ^ 0x55);
    }
    writeFile(archive, bytes);

    const fs::path out = dir / "out";
    const ProgramResult unpack = enginectl({"unpack", "--to", out.string(), archive.string()});
    EXPECT_EQ(unpack.status, 1);
    EXPECT_NE(unpack.output.find("{\"error\":"), std::string::npos) << unpack.output;
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    EXPECT_TRUE(fs::is_empty(tmp())) << "no work folder is left";
}

TEST_F(ImageRoundTrip, XipExpandsAndADamagedOneFails) {
    const std::vector<CpioItem> items = {
        {"./App", 0040755, "", 1500000000},
        {"./App/Info.plist", 0100644, "<plist/>\n", 1500000100},
        {"./App/tool", 0100755, "code", 1500000200},
        {"./App/link", 0120777, "tool", 1500000300},
    };
    writeFile(dir / "App.xip", makeXip(items));
    const ProgramResult unpack =
        enginectl({"unpack", "--to", (dir / "out").string(), (dir / "App.xip").string()});
    ASSERT_TRUE(succeeded(unpack)) << unpack.output;
    EXPECT_EQ(readFile(dir / "out" / "App" / "Info.plist"), "<plist/>\n");
    EXPECT_EQ(fs::status(dir / "out" / "App" / "tool").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(dir / "out" / "App" / "link"), "tool");

    const std::string good = readFile(dir / "App.xip");
    writeFile(dir / "Bad.xip", good.substr(0, good.size() - 200));
    const ProgramResult bad =
        enginectl({"unpack", "--to", (dir / "bad-out").string(), (dir / "Bad.xip").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("{\"error\":"), std::string::npos) << bad.output;
    EXPECT_TRUE(fs::is_empty(tmp())) << "no work folder is left";
}
