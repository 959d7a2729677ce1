// The staging and mount procedures with real data: the image tools are
// small scripts over cp, xorriso and 7-Zip, standing in for the roles.
#include "engine/ArchiveEngine.h"
#include "support/EngineRecorder.h"
#include "support/FakeTool.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;
using namespace loomia::test;

namespace {

// Fixture whose resource folder links the real 7-Zip and system TAR, and replaces hdiutil and
// ditto with shell scripts over xorriso, 7-Zip and cp.
class StagedImage : public testing::Test {
protected:
    void SetUp() override {
        makeResourceFolders(resources);
        const std::filesystem::path real(LOOMIA_TEST_RESOURCES);
        // 7-Zip, and the system TAR, which reads the ISO images' Rock Ridge names.
        for (const char* tool : {"Tools/shared/7zz", "Tools/system/tar"}) {
            // canonical resolves the real tool's full path, so each link still reaches it from
            // inside the resource folder.
            std::filesystem::create_symlink(std::filesystem::canonical(real / tool), resources / tool);
        }
        // Both image kinds become ISO images here; "attach" unpacks instead of mounting.
        hdiutil.emplace(resources / "Tools/system/hdiutil",
                        "case \"$1\" in\n"
                        "makehybrid) exec xorriso -as mkisofs -quiet -R -J -o \"$5\" \"$6\" ;;\n"
                        "create) exec xorriso -as mkisofs -quiet -R -J -V \"$7\" -o \"$8\" \"$3\" ;;\n"
                        "attach) exec '" +
                            (resources / "Tools/shared/7zz").string() +
                            "' x -y -bd \"-o$6\" -- \"$7\" ;;\n"
                            "esac");
        // With -T, cp makes the second argument the copy itself rather than a folder holding it.
        ditto.emplace(resources / "Tools/system/ditto", "exec cp -a -T -- \"$1\" \"$2\"");
    }

    // The members are built in declaration order, so dir must come first: tmp and resources are
    // both paths below it.
    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
    std::filesystem::path resources = dir / "res";
    // The fake tools are optional because they can only be made in SetUp, after
    // makeResourceFolders has made their folders.
    std::optional<FakeTool> hdiutil;
    std::optional<FakeTool> ditto;
};

} // namespace

TEST_F(StagedImage, IsoAndDiskImageRoundTrip) {
    const std::filesystem::path tree = makeSampleTree(dir / "in", 20000);
    writeFile(dir / "other/Einzeln.txt", "allein\n");
    ArchiveEngine engine(resources);
    EngineRecorder recorder(engine);

    // One engine and one recorder serve both formats, so the log and the hdiutil calls checked
    // below cover both round trips.
    for (const ArchiveFormat format : {ArchiveFormat::iso, ArchiveFormat::dmg}) {
        const std::filesystem::path image = dir / ("image." + std::string(fileExtension(format)));
        const std::filesystem::path back = dir / ("back-" + std::string(fileExtension(format)));
        engine.execute(packRequest(format, {tree, dir / "other/Einzeln.txt"}, image));
        engine.execute(readRequest(ArchiveAction::unpack, image, back));
        // The packed folder comes back under its own name, Sammlung, as the preparation lines in
        // the log show.
        EXPECT_EQ(treeDifference(tree, back / "Sammlung"), "") << rawValue(format);
        EXPECT_EQ(readFile(back / "Einzeln.txt"), "allein\n");
    }
    EXPECT_NE(recorder.log().find("Vorbereiten: Sammlung\nVorbereiten: Einzeln.txt\n"), std::string::npos);
    // The last hdiutil call is a detach, so the unpack's attach was undone.
    EXPECT_EQ(hdiutil->calls().back().front(), "detach");
    EXPECT_EQ(countWorkFolders(), 0u);
}
