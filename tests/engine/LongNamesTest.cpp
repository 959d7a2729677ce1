// Names far longer than any file system allows (60 KB, thousands of levels):
// the listing and its index cost about the names' own bytes, and an
// extraction fails saying why.  The archives are PAX TAR files made here.
#include "engine/ArchiveEngine.h"
#include "engine/catalog/CatalogIndex.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProcessMemory.h"
#include "support/Requests.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace loomia;
using namespace loomia::test;

namespace {

// A PAX TAR of empty files with these names: each name in an extended
// header ("path="), so its length has no limit.
std::string paxTar(const std::vector<std::string>& names) {
    const auto header = [](const std::string& name, char type, std::size_t size) {
        std::string block(512, '\0');
        block.replace(0, std::min<std::size_t>(name.size(), 99), name.substr(0, 99));
        std::snprintf(block.data() + 100, 8, "%07o", 0644);
        std::snprintf(block.data() + 108, 8, "%07o", 0);
        std::snprintf(block.data() + 116, 8, "%07o", 0);
        std::snprintf(block.data() + 124, 12, "%011zo", size);
        std::snprintf(block.data() + 136, 12, "%011o", 1700000000);
        block[156] = type;
        std::memcpy(block.data() + 257,
                    "ustar\0"
                    "00",
                    8);
        std::memset(block.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (const char c : block) {
            sum += static_cast<unsigned char>(c);
        }
        std::snprintf(block.data() + 148, 8, "%06o", sum);
        return block;
    };
    std::string tar;
    for (const std::string& name : names) {
        const std::string body = " path=" + name + "\n";
        // The record's length counts its own digits.
        std::size_t length = body.size() + 1;
        while (std::to_string(length).size() + body.size() != length) {
            ++length;
        }
        const std::string record = std::to_string(length) + body;
        tar += header("PaxHeader", 'x', record.size());
        tar += record + std::string((512 - record.size() % 512) % 512, '\0');
        tar += header("short", '0', 0);
    }
    return tar + std::string(1024, '\0');
}

std::uint64_t nameBytes(const std::vector<std::string>& names) {
    std::uint64_t bytes = 0;
    for (const std::string& name : names) {
        bytes += name.size();
    }
    return bytes;
}

} // namespace

// 200 names of 60 KB, compressed: the listing streams from the tool into
// rows, so the rows are about all it holds (before, the listing's text, the
// names taken out of it and the rows stood side by side: three times the
// names).
TEST(LongNames, ListingHoldsTheNamesOnce) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back(std::to_string(100000 + i) + std::string(60000, 'n'));
    }
    writeFile(dir / "long.tar", paxTar(names));
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    engine.run(engine.tool("zstd"),
               {"-q", "--rm", "-o", (dir / "long.tar.zst").string(), "--", (dir / "long.tar").string()});

    resetPeak();
    const long before = residentKilobytes();
    const std::vector<ArchiveEntry> rows = engine.catalog(dir / "long.tar.zst", "");
    const long added = peakKilobytes() - before;
    ASSERT_EQ(rows.size(), names.size());
    EXPECT_EQ(rows[7].path, names[7]);
    const double bound = (1.5 * double(nameBytes(names)) + 250.0 * double(names.size())) / 1024;
    if (!builtWithSanitizer) {
        EXPECT_LT(added, bound) << "kB at the peak for " << nameBytes(names) / 1024 << " kB of names";
    }
}

// 100 paths of 200 levels of 100-byte folders that part at their first
// folder: 20,000 folders the listing only implies.  Indexed without a copy
// of each folder's path (its row is made when a view shows it), the index
// costs the folded names and a few dozen bytes per folder; before, every
// folder held its whole path twice and once more folded (300 times the names).
TEST(LongNames, DeepPathsIndexInTheirOwnSize) {
    auto entries = std::make_shared<std::vector<ArchiveEntry>>();
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        std::string path = std::to_string(1000 + i);
        for (int level = 0; level < 200; ++level) {
            path += "/" + std::string(99, static_cast<char>('a' + level % 26));
        }
        names.push_back(path);
        entries->push_back(ArchiveEntry::stored(path, false, 0));
    }
    resetPeak();
    const long before = residentKilobytes();
    const auto index = CatalogIndex::build(entries);
    const long added = peakKilobytes() - before;
    // The folded names, and a few dozen bytes for each folder.
    const double bound = 3.0 * double(nameBytes(names)) / 1024;
    if (!builtWithSanitizer) {
        EXPECT_LT(added, bound) << "kB at the peak for " << nameBytes(names) / 1024 << " kB of names";
    }

    ASSERT_EQ(index->folder("").size(), 100u);
    // A made-up folder deep down shows its one child under its whole path.
    const std::string deep = names[42].substr(0, names[42].find('/', 100 * 50));
    const CatalogView view = index->folder(deep);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_TRUE(view[0].isDirectory);
    EXPECT_EQ(view[0].path, names[42].substr(0, deep.size() + 100));
    EXPECT_EQ(view[0].id, "folder-" + view[0].path);
}

// Extracting a name longer than the file system allows fails saying so;
// nothing of the archive is left.
TEST(LongNames, ExtractingANameTooLongSaysSo) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    writeFile(dir / "long.tar", paxTar({"kurz.txt", std::string(300, 'x')}));
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    const std::string failure = failureMessageOf(
        [&] { engine.execute(readRequest(ArchiveAction::unpack, dir / "long.tar", dir / "out/long")); });
    EXPECT_TRUE(failure.starts_with("Der Name oder Pfad ist zu lang.\nVorgang fehlgeschlagen (Code "))
        << failure;
    EXPECT_NE(recorder.log().find("File name too long"), std::string::npos) << recorder.log();
    EXPECT_FALSE(std::filesystem::exists(dir / "out/long"));
}
