// Packing with the real Debian tools, then unpacking and testing the result.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;
using namespace loomia::test;

namespace {

// One round-trip case: the format to pack, a password where an empty string means none (the name
// builder and the password check below both test it with empty()), an optional volume size handed
// to packRequest as it stands, and the compression level.
struct RoundTrip {
    ArchiveFormat format;
    std::string password;
    std::optional<std::string> volume;
    int compression = 3;
};

// gtest calls PrintTo to show a parameter when a case fails; only the format is printed, since
// caseName already puts the password, volume and level markers into the test name.
void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << rawValue(c.format);
}

// For zip with password "geheim", volume "1m" and level 1 this gives the zip extension value
// followed by "_password_volumes_level1". gtest needs every generated name to be unique, so a new
// case that differs from another only in its password text must also differ in format, volume or
// level.
std::string caseName(const testing::TestParamInfo<RoundTrip>& info) {
    std::string name(rawValue(info.param.format));
    if (!info.param.password.empty()) {
        name += "_password";
    }
    if (info.param.volume) {
        name += "_volumes";
    }
    return name + "_level" + std::to_string(info.param.compression);
}

// Members are built in declaration order, so dir exists before tmp is made from a path inside it,
// and each test gets fresh folders.
class RoundTripTest : public testing::TestWithParam<RoundTrip> {
protected:
    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
};

// The test run's log must end with this exact line, trailing newline included, because it is
// compared with ends_with.
const std::string closingLine =
    "Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n";

} // namespace

TEST_P(RoundTripTest, UnpacksToTheSameBytesAndTestsClean) {
    const RoundTrip& c = GetParam();
    const std::filesystem::path tree = makeSampleTree(dir / "in");
    const std::filesystem::path archive = dir / ("archive." + std::string(fileExtension(c.format)));
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);

    // With a volume size the archive is written as numbered parts; without one the plain archive
    // name is written.
    engine.execute(packRequest(c.format, {tree}, archive, c.password, c.volume, c.compression));
    // Split archives are read from their first volume.
    const std::filesystem::path first = c.volume ? std::filesystem::path(archive.string() + ".001") : archive;
    // ASSERT rather than EXPECT, because with no first part the unpack and test runs below could
    // only fail.
    ASSERT_TRUE(std::filesystem::exists(first));
    if (c.volume) {
        // Requiring a second part shows that the split really happened, rather than one part
        // holding the whole tree.
        EXPECT_TRUE(std::filesystem::exists(archive.string() + ".002"));
    }

    engine.execute(readRequest(ArchiveAction::unpack, first, dir / "back", c.password));
    // The packed tree comes back under its folder name "Sammlung"; treeDifference yields an empty
    // string only when both trees match.
    EXPECT_EQ(treeDifference(tree, dir / "back" / "Sammlung"), "");

    // Dropping what packing and unpacking recorded, so the closing-line and password checks look
    // only at the test run's output.
    recorder.emitted.clear();
    engine.execute(readRequest(ArchiveAction::test, first, std::nullopt, c.password));
    EXPECT_TRUE(recorder.log().ends_with(closingLine));
    // After all three runs no work folder may be left behind.
    EXPECT_EQ(countWorkFolders(), 0u);
    // The password never reaches the log.
    if (!c.password.empty()) {
        EXPECT_EQ(recorder.log().find(c.password), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(DebianTools, RoundTripTest,
                         testing::Values(RoundTrip{ArchiveFormat::seven, "", std::nullopt, 1},
                                         RoundTrip{ArchiveFormat::seven, "Geheim Wört 1", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::zip, "", std::nullopt, 5},
                                         // 7-Zip accepts only ASCII passwords for ZIP.
                                         RoundTrip{ArchiveFormat::zip, " Geheim Wort 1 ", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::zip, "", "1m", 3},
                                         RoundTrip{ArchiveFormat::zip, "geheim", "1m", 1},
                                         RoundTrip{ArchiveFormat::seven, "geheim", "1m", 1},
                                         RoundTrip{ArchiveFormat::wim, "", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::tar, "", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::gzip, "", std::nullopt, 1},
                                         RoundTrip{ArchiveFormat::bzip, "", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::xz, "", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::lzip, "", std::nullopt, 1},
                                         RoundTrip{ArchiveFormat::brotli, "", std::nullopt, 3},
                                         RoundTrip{ArchiveFormat::zstd, "", std::nullopt, 5},
                                         RoundTrip{ArchiveFormat::lrzip, "", std::nullopt, 3}),
                         caseName);

// Each archive is packed with password "richtig", then tested and unpacked with a wrong and with
// an empty password, and all four calls per archive must throw ArchiveFailure; a run that waited
// for input would hang the test instead of throwing.
TEST(RoundTripPasswords, WrongOrMissingPasswordFailsWithoutWaiting) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const std::filesystem::path tree = makeSampleTree(dir / "in", 1000);
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    engine.execute(packRequest(ArchiveFormat::seven, {tree}, dir / "a.7z", "richtig"));
    engine.execute(packRequest(ArchiveFormat::zip, {tree}, dir / "a.zip", "richtig"));
    for (const char* name : {"a.7z", "a.zip"}) {
        for (const char* password : {"falsch", ""}) {
            EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, dir / name, std::nullopt, password)),
                         ArchiveFailure)
                << name << " '" << password << "'";
            EXPECT_THROW(
                engine.execute(readRequest(ArchiveAction::unpack, dir / name, dir / "out", password)),
                ArchiveFailure)
                << name << " '" << password << "'";
        }
    }
    // The failed runs must also leave no work folder behind.
    EXPECT_EQ(countWorkFolders(), 0u);
}
