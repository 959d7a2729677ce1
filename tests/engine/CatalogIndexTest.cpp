// A kept index of one listing: its views stay valid on their own, a stop
// request ends a build or a search early, and readers may share an index
// while another one is being built.
#include "engine/catalog/CatalogIndex.h"
#include "engine/catalog/ArchiveCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace loomia;

namespace {

using Entries = std::vector<ArchiveEntry>;

std::vector<std::string> paths(const CatalogView& view) {
    std::vector<std::string> out;
    for (std::size_t row = 0; row < view.size(); ++row) {
        out.push_back(view[row].path);
    }
    return out;
}

// Ten folders of count / 10 files each; every third name has an umlaut.
std::shared_ptr<const Entries> listing(int count) {
    auto entries = std::make_shared<Entries>();
    for (int i = 0; i < count; ++i) {
        entries->emplace_back("Ordner " + std::to_string(i % 10) + "/Datei " + std::to_string(i) +
                                  (i % 3 == 0 ? " Grüße" : ""),
                              false, i, "", "entry-" + std::to_string(i));
    }
    return entries;
}

TEST(CatalogIndex, ViewsKeepTheirListing) {
    auto entries = std::make_shared<Entries>(Entries{ArchiveEntry("a/b.txt", false, 3, "", "f1"),
                                                     ArchiveEntry("a", true, std::nullopt, "", "dir"),
                                                     ArchiveEntry("c/d.txt", false, 4, "", "f2")});
    CatalogView top;
    CatalogView found;
    {
        const auto index = CatalogIndex::build(std::move(entries));
        EXPECT_EQ(index->fileCount(), 2u);
        EXPECT_EQ(index->entries().size(), 3u);
        top = index->folder("");
        found = *index->search("D.T");
    }
    EXPECT_EQ(paths(top), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(top[0].id, "dir");
    EXPECT_EQ(top[1].id, "folder-c");
    EXPECT_EQ(top.find("folder-c"), 1u);
    EXPECT_EQ(top.find("f1"), std::nullopt);
    EXPECT_EQ(paths(found), (std::vector<std::string>{"c/d.txt"}));
    EXPECT_EQ(found.copies(), (Entries{ArchiveEntry("c/d.txt", false, 4, "", "f2")}));

    const auto empty = CatalogIndex::build(std::make_shared<const Entries>());
    EXPECT_EQ(empty->fileCount(), 0u);
    EXPECT_TRUE(empty->folder("").empty());
    EXPECT_TRUE(empty->search("x")->empty());
    EXPECT_TRUE(CatalogView().empty());
}

TEST(CatalogIndex, StopEndsBuildAndSearch) {
    const std::shared_ptr<const Entries> entries = listing(1000);
    std::atomic<bool> stop{true};
    EXPECT_EQ(CatalogIndex::build(entries, &stop), nullptr);
    stop = false;
    const auto index = CatalogIndex::build(entries, &stop);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->search("grusse", &stop)->size(), 334u);
    stop = true;
    EXPECT_EQ(index->search("grusse", &stop), std::nullopt);
}

// Big listings are folded and sorted in parts that are merged afterwards;
// the merged order is the one order of ArchiveCatalog::sorted, equal names
// in listing order included.
TEST(CatalogIndex, BigListingKeepsTheOneOrder) {
    auto entries = std::make_shared<Entries>();
    const std::vector<std::string> spellings{"Bild", "bild", "BÍLD", "Bi\xCC\x81ld", "bild0"};
    std::uint32_t mix = 12345;
    for (int i = 0; i < 70000; ++i) {
        mix = mix * 1103515245u + 12345u;
        const std::uint32_t pick = (mix >> 8) % 1000;
        entries->emplace_back("Ordner/" + spellings[pick % spellings.size()] + std::to_string(pick % 97),
                              pick % 50 == 0, 1, "", "entry-" + std::to_string(i));
    }
    const auto index = CatalogIndex::build(entries);
    // A search that folds to nothing shows every entry in search order.
    const CatalogView all = *index->search("\xCC\x88");
    const Entries expected = ArchiveCatalog::sorted(*entries);
    ASSERT_EQ(all.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t row = 0; row < all.size(); ++row) {
        differing += all[row].id != expected[row].id ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // The folder shows the same files in the same order (folder rows of
    // the same path count once there).
    const CatalogView folder = index->folder("Ordner");
    std::vector<std::string> files;
    for (std::size_t row = 0; row < folder.size(); ++row) {
        if (!folder[row].isDirectory) {
            files.push_back(folder[row].id);
        }
    }
    std::vector<std::string> expectedFiles;
    for (const ArchiveEntry& entry : expected) {
        if (!entry.isDirectory) {
            expectedFiles.push_back(entry.id);
        }
    }
    EXPECT_EQ(files, expectedFiles);
}

// Readers query one index while a writer builds the next from the same
// listing; everyone sees the same rows as a lone caller.
TEST(CatalogIndex, ReadersShareAnIndexWhileAnotherIsBuilt) {
    const std::shared_ptr<const Entries> entries = listing(20000);
    const auto index = CatalogIndex::build(entries);
    const std::vector<std::string> folderRows = paths(index->folder("Ordner 3"));
    const std::vector<std::string> searchRows = paths(*index->search("7 gr"));
    ASSERT_EQ(folderRows.size(), 2000u);
    ASSERT_FALSE(searchRows.empty());

    std::shared_ptr<const CatalogIndex> rebuilt;
    std::vector<std::thread> threads;
    threads.emplace_back([&] { rebuilt = CatalogIndex::build(entries); });
    std::atomic<int> mismatches{0};
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                if (paths(index->folder("Ordner 3")) != folderRows ||
                    paths(*index->search("7 gr")) != searchRows) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(paths(rebuilt->folder("Ordner 3")), folderRows);
    EXPECT_EQ(paths(*rebuilt->search("7 gr")), searchRows);
}

} // namespace
