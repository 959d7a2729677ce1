// enginectl end to end: pack, test and unpack every format, as a separate
// program reading the password from its input.
#include "engine/ArchiveFormat.h"
#include "support/PrivateTmpDir.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace loomia;
using namespace loomia::test;

namespace {

// Runs enginectl with the arguments (already quoted) and an optional line
// on its standard input; returns its last output line.
std::string enginectl(const TempDir& dir, const std::string& arguments, const std::string& input = {}) {
    const std::filesystem::path out = dir / "enginectl.out";
    // Without input, stdin is /dev/null, so a read of the password sees end of input at once;
    // otherwise a here-document with a quoted EOF passes the password without the shell expanding
    // anything in it.
    const std::string feed = input.empty() ? "</dev/null" : "<<'EOF'\n" + input + "\nEOF\n";
    const std::string command =
        "'" + std::string(LOOMIA_ENGINECTL) + "' " + arguments + " >'" + out.string() + "' 2>&1 " + feed;
    // The exit status is ignored; the result is judged by the last line, and standard error goes
    // to the same file so a failure message can be that line.
    std::system(command.c_str());
    std::string text = readFile(out);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // Trailing newlines are dropped first; for "x\n{\"ok\":true}\n" this returns {"ok":true}, and
    // with a single line rfind gives npos, which plus one wraps to 0, so the whole text is
    // returned.
    return text.substr(text.rfind('\n') + 1);
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

struct Case {
    ArchiveFormat format;
    std::string password;
    // A tool of the resource folder the format needs that Debian lacks: the
    // case is skipped where it has not been built or installed.
    std::string needs = {};
};

// Gives gtest the format's raw value to describe a failing case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << rawValue(c.format);
}

class EnginectlRoundTrip : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(EnginectlRoundTrip, PackTestUnpack) {
    const Case& c = GetParam();
    // A case that names a tool is skipped when that path is missing below the resource folder; an
    // empty needs always runs.
    if (!c.needs.empty() &&
        !std::filesystem::exists(std::filesystem::path(LOOMIA_TEST_RESOURCES) / c.needs)) {
        GTEST_SKIP() << c.needs << " is not in the resource folder";
    }
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const std::filesystem::path tree = makeSampleTree(dir / "in", 5000);
    const std::filesystem::path archive = dir / ("a." + std::string(fileExtension(c.format)));
    // The flag ends in a space so it sits between the action and the next argument; without a
    // password it adds nothing and no input is sent.
    const std::string password = c.password.empty() ? "" : "--password-stdin ";

    EXPECT_EQ(enginectl(dir,
                        "pack --format " + std::string(rawValue(c.format)) + " " + password + "--output " +
                            quoted(archive) + " " + quoted(tree),
                        c.password),
              "{\"ok\":true}");
    EXPECT_EQ(enginectl(dir, "test " + password + quoted(archive), c.password), "{\"ok\":true}");
    EXPECT_EQ(enginectl(dir, "unpack " + password + "--to " + quoted(dir / "out") + " " + quoted(archive),
                        c.password),
              "{\"ok\":true}");
    // The unpacked copy must match the source tree exactly, and no work folder may survive the
    // three runs.
    EXPECT_EQ(treeDifference(tree, dir / "out/Sammlung"), "");
    EXPECT_EQ(countWorkFolders(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, EnginectlRoundTrip,
    testing::Values(Case{ArchiveFormat::seven, "geheim"}, Case{ArchiveFormat::zip, "geheim"},
                    Case{ArchiveFormat::seven, ""}, Case{ArchiveFormat::zip, ""},
                    Case{ArchiveFormat::wim, ""}, Case{ArchiveFormat::tar, ""}, Case{ArchiveFormat::gzip, ""},
                    Case{ArchiveFormat::bzip, ""}, Case{ArchiveFormat::xz, ""}, Case{ArchiveFormat::lzip, ""},
                    Case{ArchiveFormat::brotli, ""}, Case{ArchiveFormat::zstd, ""},
                    Case{ArchiveFormat::lrzip, ""}, Case{ArchiveFormat::dmg, "", "Tools/system/hdiutil"},
                    Case{ArchiveFormat::iso, "", "Tools/system/hdiutil"},
                    Case{ArchiveFormat::aar, "", "Tools/system/aa"},
                    Case{ArchiveFormat::rar, "geheim", "Tools/x86_64/rar"}),
    [](const testing::TestParamInfo<Case>& test) {
        // The suffix keeps the names of the seven and zip cases with and without a password
        // distinct, for example "7z" and "7z_password" if the raw value is "7z".
        return std::string(rawValue(test.param.format)) + (test.param.password.empty() ? "" : "_password");
    });
