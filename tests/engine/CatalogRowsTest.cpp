// The browser's rows: one folder or a search, always in the file manager's
// order (folders first, case- and diacritic-insensitive, numbers by value).
#include "engine/ArchiveCatalog.h"
#include "engine/TextCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace loomia;

namespace {

ArchiveEntry file(const std::string& path, const std::string& id) {
    return ArchiveEntry(path, false, 1, "", id);
}
ArchiveEntry folder(const std::string& path, const std::string& id) {
    return ArchiveEntry(path, true, std::nullopt, "", id);
}

// "id:path" for each row; folder rows marked with a trailing "/".
std::vector<std::string> describe(const std::vector<ArchiveEntry>& rows) {
    std::vector<std::string> out;
    for (const ArchiveEntry& row : rows) {
        out.push_back(row.id + ":" + row.path + (row.isDirectory ? "/" : ""));
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(CatalogRows, TopLevelMakesUpFoldersTheListingOnlyImplies) {
    const std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("d.txt", "f2")};
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "")), (Lines{"folder-a:a/", "f2:d.txt"}));
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a", "")), (Lines{"folder-a/b:a/b/"}));
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a/b", "")), (Lines{"f1:a/b/c.txt"}));
    EXPECT_TRUE(ArchiveCatalog::rows(entries, "nowhere", "").empty());
    const ArchiveEntry made = ArchiveCatalog::rows(entries, "", "")[0];
    EXPECT_TRUE(made.isDirectory);
    EXPECT_FALSE(made.size.has_value());
    EXPECT_EQ(made.modified, "");
}

TEST(CatalogRows, RealFolderRowWinsWhereverItStands) {
    for (const bool realFirst : {true, false}) {
        std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("a/x.txt", "f3")};
        entries.insert(realFirst ? entries.begin() : entries.end(), folder("a", "real-a"));
        SCOPED_TRACE(realFirst);
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "")), (Lines{"real-a:a/"}));
        // A folder's own row is never among its children.
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a", "")), (Lines{"folder-a/b:a/b/", "f3:a/x.txt"}));
    }
    // Of two rows for the same folder the later one stands.
    const std::vector<ArchiveEntry> twice{folder("a", "first"), folder("a", "second")};
    EXPECT_EQ(describe(ArchiveCatalog::rows(twice, "", "")), (Lines{"second:a/"}));
}

TEST(CatalogRows, SearchLooksThroughTheWholeArchive) {
    const std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("d.txt", "f2"),
                                            folder("a/b", "dir")};
    for (const char* where : {"", "a", "d.txt"}) {
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, where, "c.T")), (Lines{"f1:a/b/c.txt"}));
    }
    // Folders first in search results too.
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "B")), (Lines{"dir:a/b/", "f1:a/b/c.txt"}));
    // Used as given: a blank is part of the search text.
    EXPECT_TRUE(ArchiveCatalog::rows(entries, "", " c").empty());
}

TEST(CatalogRows, SearchIgnoresDiacriticsAndCase) {
    const std::vector<ArchiveEntry> entries{
        file("Briefe/Müller.txt", "composed"), file("Briefe/Mu\xCC\x88ller Kopie.txt", "decomposed"),
        file("STRASSE.doc", "upper"),          file("Straße.doc", "sharp-s"),
        file("Œuvre/Ça.txt", "ligature"),      file("Zoë.txt", "z")};
    const auto found = [&](const char* search) {
        Lines ids;
        for (const ArchiveEntry& row : ArchiveCatalog::rows(entries, "", search)) {
            ids.push_back(row.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(found("muller"), (Lines{"composed", "decomposed"}));
    EXPECT_EQ(found("MÜLLER"), (Lines{"composed", "decomposed"}));
    EXPECT_EQ(found("strasse"), (Lines{"sharp-s", "upper"}));
    EXPECT_EQ(found("straße"), (Lines{"sharp-s", "upper"}));
    EXPECT_EQ(found("oeuvre/ca"), (Lines{"ligature"}));
    EXPECT_EQ(found("zoe"), (Lines{"z"}));
}

TEST(CatalogRows, SortedPutsFoldersFirstThenNaturalOrder) {
    const std::vector<ArchiveEntry> rows{file("file10", "f10"), folder("B", "B"), file("file2", "f2"),
                                         folder("a", "a")};
    EXPECT_EQ(describe(ArchiveCatalog::sorted(rows)), (Lines{"a:a/", "B:B/", "f2:file2", "f10:file10"}));
}

TEST(CatalogRows, SortedIsStableForRowsThatCompareEqual) {
    const std::vector<ArchiveEntry> rows{file("README", "1"), file("readme", "2"), file("Readme", "3"),
                                         file("read", "0")};
    EXPECT_EQ(describe(ArchiveCatalog::sorted(rows)), (Lines{"0:read", "1:README", "2:readme", "3:Readme"}));
}

struct Order {
    const char* before;
    const char* after;
};

void PrintTo(const Order& order, std::ostream* out) {
    *out << order.before << " < " << order.after;
}

class CollationOrder : public testing::TestWithParam<Order> {};

TEST_P(CollationOrder, ComparesAsTheFileManager) {
    EXPECT_LT(localizedCompare(GetParam().before, GetParam().after), 0);
    EXPECT_GT(localizedCompare(GetParam().after, GetParam().before), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CollationOrder,
    testing::Values(Order{"file2", "file10"}, Order{"a", "B"}, Order{"B", "c"},
                    Order{"file9.txt", "file10.txt"}, Order{"x2y9", "x2y10"}, Order{"v1.9", "v1.10"},
                    Order{"file", "file1"}, Order{"Äpfel", "Birnen"}, Order{"Ärger2", "Zebra"},
                    Order{"a_b", "a-b"}, Order{"a b", "a.b"}, Order{"a.b", "a1"}, Order{"a1", "aa"},
                    Order{"18446744073709551615", "99999999999999999999"}, Order{"z", "Ω"}));

TEST(Collation, EqualUnderFolding) {
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"Müller", "muller"},
                                                                               {"file007", "file7"},
                                                                               {"Straße", "STRASSE"},
                                                                               {"Ærø", "aero"},
                                                                               {"Mu\xCC\x88ller", "Müller"},
                                                                               {"ŁÓDŹ", "lodz"}}) {
        EXPECT_EQ(localizedCompare(a, b), 0) << a << " / " << b;
    }
    EXPECT_TRUE(localizedContains("Ordner/Übersicht.PDF", "ubersicht.pdf"));
    EXPECT_FALSE(localizedContains("abc", ""));
    // Broken UTF-8 still folds, without reading past the end.
    EXPECT_TRUE(localizedContains("x\xC3", "X\xC3"));
    EXPECT_EQ(foldCase("ÄÖÜ-Straße-ŁÓDŹ"), "äöü-straße-łódź");
}

} // namespace
