// The browser's rows: one folder or a search, always in the file manager's
// order (folders first, case- and diacritic-insensitive, numbers by value).
#include "engine/catalog/ArchiveCatalog.h"
#include "engine/catalog/CatalogIndex.h"
#include "engine/text/TextCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace loomia;

namespace {

// Builds a file row with size 1, no modified time and the given id. The size is arbitrary, since
// these tests compare only id, path and the folder flag.
ArchiveEntry file(const std::string& path, const std::string& id) {
    return ArchiveEntry(path, false, 1, "", id);
}
// A folder row has no size and an empty time, just like a made-up one. So a real folder row and an
// implied one differ here only in their id.
ArchiveEntry folder(const std::string& path, const std::string& id) {
    return ArchiveEntry(path, true, std::nullopt, "", id);
}

// "id:path" for each row; folder rows marked with a trailing "/".
std::vector<std::string> describe(const std::vector<ArchiveEntry>& rows) {
    std::vector<std::string> out;
    for (const ArchiveEntry& row : rows) {
        // The trailing "/" tells folder rows from files in the expectations. For example, the
        // made-up row for "a" prints as "folder-a:a/".
        out.push_back(row.id + ":" + row.path + (row.isDirectory ? "/" : ""));
    }
    return out;
}

using Lines = std::vector<std::string>;

// "a/b/c.txt" implies folders "a" and "a/b", which have no rows of their own. rows() makes up one
// row per level, with the id "folder-" plus the full path. It shows only the direct children of
// the asked folder, so "a" lists "a/b" but not the file one level deeper.
TEST(CatalogRows, TopLevelMakesUpFoldersTheListingOnlyImplies) {
    const std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("d.txt", "f2")};
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "")), (Lines{"folder-a:a/", "f2:d.txt"}));
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a", "")), (Lines{"folder-a/b:a/b/"}));
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a/b", "")), (Lines{"f1:a/b/c.txt"}));
    EXPECT_TRUE(ArchiveCatalog::rows(entries, "nowhere", "").empty());
    // The made-up folder row carries no size and no time. These are the same empty fields that
    // folder() gives a real one.
    const ArchiveEntry made = ArchiveCatalog::rows(entries, "", "")[0];
    EXPECT_TRUE(made.isDirectory);
    EXPECT_FALSE(made.size.has_value());
    EXPECT_EQ(made.modified, "");
}

TEST(CatalogRows, RealFolderRowWinsWhereverItStands) {
    // The real folder row is inserted once before and once after the files that imply it. This
    // checks that the result does not depend on whether the implied folder was seen first.
    for (const bool realFirst : {true, false}) {
        std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("a/x.txt", "f3")};
        entries.insert(realFirst ? entries.begin() : entries.end(), folder("a", "real-a"));
        SCOPED_TRACE(realFirst);
        // In both orders the real row's id "real-a" replaces the made-up "folder-a". The made-up
        // "a/b" still appears under "a".
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "")), (Lines{"real-a:a/"}));
        // A folder's own row is never among its children.
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "a", "")), (Lines{"folder-a/b:a/b/", "f3:a/x.txt"}));
    }
    // Of two rows for the same folder the later one stands.
    const std::vector<ArchiveEntry> twice{folder("a", "first"), folder("a", "second")};
    // Both rows compare equal as folders "a". Only the one later in the listing, "second", is
    // shown.
    EXPECT_EQ(describe(ArchiveCatalog::rows(twice, "", "")), (Lines{"second:a/"}));
}

TEST(CatalogRows, SearchLooksThroughTheWholeArchive) {
    const std::vector<ArchiveEntry> entries{file("a/b/c.txt", "f1"), file("d.txt", "f2"),
                                            folder("a/b", "dir")};
    // Once a search is given, the folder argument does not narrow it. "", "a" and even a file path
    // all return the same single hit, found in case-insensitively.
    for (const char* where : {"", "a", "d.txt"}) {
        EXPECT_EQ(describe(ArchiveCatalog::rows(entries, where, "c.T")), (Lines{"f1:a/b/c.txt"}));
    }
    // Folders first in search results too.
    EXPECT_EQ(describe(ArchiveCatalog::rows(entries, "", "B")), (Lines{"dir:a/b/", "f1:a/b/c.txt"}));
    // Used as given: a blank is part of the search text.
    EXPECT_TRUE(ArchiveCatalog::rows(entries, "", " c").empty());
}

TEST(CatalogRows, SearchIgnoresDiacriticsAndCase) {
    // Each name is spelled two ways: composed and decomposed umlaut, ß against SS, a ligature with
    // a cedilla, and ë. Every search below must find both spellings, or the one intended row.
    const std::vector<ArchiveEntry> entries{
        file("Briefe/Müller.txt", "composed"), file("Briefe/Mu\xCC\x88ller Kopie.txt", "decomposed"),
        file("STRASSE.doc", "upper"),          file("Straße.doc", "sharp-s"),
        file("Œuvre/Ça.txt", "ligature"),      file("Zoë.txt", "z")};
    // The ids are sorted by plain byte order, so each check covers only which rows match, not the
    // order rows() returned them in.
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
    // "oeuvre/ca" matches "Œuvre/Ça.txt". This shows the ligature folds to two letters, and that
    // the search runs over the full path, slash included.
    EXPECT_EQ(found("oeuvre/ca"), (Lines{"ligature"}));
    EXPECT_EQ(found("zoe"), (Lines{"z"}));
}

// The same rows from the one-off call and from a kept index, on listings
// that take the corners of the folder and search rules.
struct RowsCase {
    // This is a label only. PrintTo shows it instead of the whole entries vector when a case
    // fails.
    const char* name;
    std::vector<ArchiveEntry> entries;
    const char* folder;
    const char* search;
    // The expected rows are in describe's "id:path" form, with "/" after folders, in the exact
    // order required.
    Lines expected;
};

// GoogleTest uses this overload to name a parameter in its output. Printing only the name keeps
// failure messages short.
void PrintTo(const RowsCase& rowsCase, std::ostream* out) {
    *out << rowsCase.name;
}

class CatalogRowsTable : public testing::TestWithParam<RowsCase> {};

// Each case is answered twice. rows() works directly on the vector, while the index is built over
// a shared copy and answers through a CatalogView. Both must give the same lines in the same
// order.
TEST_P(CatalogRowsTable, IndexAnswersAsTheOneOffCall) {
    const RowsCase& c = GetParam();
    EXPECT_EQ(describe(ArchiveCatalog::rows(c.entries, c.folder, c.search)), c.expected);
    const auto index = CatalogIndex::build(std::make_shared<const std::vector<ArchiveEntry>>(c.entries));
    const CatalogView view = index->rows(c.folder, c.search);
    Lines shown;
    for (std::size_t row = 0; row < view.size(); ++row) {
        // This uses the same format as describe, written out by hand because a CatalogView is read
        // row by row rather than handed over as a vector.
        shown.push_back(view[row].id + ":" + view[row].path + (view[row].isDirectory ? "/" : ""));
    }
    EXPECT_EQ(shown, c.expected);
}

// There is one file at the top, one under "a" and one under "a/b", so every folder level has a
// direct child to show.
const std::vector<ArchiveEntry> nested{file("a/b/c.txt", "f1"), file("d.txt", "f2"), file("a/e.txt", "f3")};
// "a//b/c.txt" holds an empty path piece between its slashes. The doubled-slash cases treat it as
// a folder of its own under "a".
const std::vector<ArchiveEntry> doubled{file("a//b/c.txt", "f1"), file("a/x", "f2")};
// Folders "B" and "b" are implied first and listed later in the other order.
const std::vector<ArchiveEntry> equalFolders{file("B/x", "f1"), file("b/y", "f2"), folder("b", "real-b"),
                                             folder("B", "real-B")};
// These names form pairs that fold equal (README/readme, Straße/STRASSE, decomposed/composed
// Müller, Ä/a) in a known listing order, plus file2 and file10. The expected order shows both
// stability and numbers compared by value.
const std::vector<ArchiveEntry> folding{file("b.txt", "b"),
                                        file("Ä.txt", "umlaut"),
                                        file("a.txt", "a"),
                                        file("Z.txt", "Z"),
                                        file("README", "r1"),
                                        file("readme", "r2"),
                                        file("file10", "f10"),
                                        file("file2", "f2"),
                                        file("Straße", "sharp"),
                                        file("STRASSE", "upper"),
                                        file("Mu\xCC\x88ller", "decomposed"),
                                        file("Müller", "composed")};
// A row with an empty path is never shown in a folder. A search that folds to nothing still lists
// it, as the last two cases show.
const std::vector<ArchiveEntry> odd{ArchiveEntry("", false, 0, "", "empty"), file("x", "x"),
                                    folder("dir", "dir")};

// In "folding and numbers", "Ä.txt" precedes "a.txt" and the decomposed Müller precedes the
// composed one because each pair folds equal and keeps listing order. "file2" precedes "file10"
// because 2 < 10. "search from a subfolder" orders its hits by full path: a/b/c.txt, a/e.txt,
// d.txt.
INSTANTIATE_TEST_SUITE_P(
    Listings, CatalogRowsTable,
    testing::Values(
        RowsCase{"implied top", nested, "", "", {"folder-a:a/", "f2:d.txt"}},
        RowsCase{"implied inner", nested, "a", "", {"folder-a/b:a/b/", "f3:a/e.txt"}},
        RowsCase{"deepest", nested, "a/b", "", {"f1:a/b/c.txt"}},
        RowsCase{"unlisted folder", nested, "q", "", {}},
        RowsCase{"trailing slash asks for nothing", nested, "a/", "", {}},
        RowsCase{"doubled slash top", doubled, "", "", {"folder-a:a/"}},
        // The empty piece between the slashes is a folder of its own,
        // shown under the path the prefix spells, normalised.
        RowsCase{"doubled slash inner", doubled, "a", "", {"folder-a/:a/", "f2:a/x"}},
        RowsCase{"doubled slash empty piece", doubled, "a/", "", {"folder-a//b:a//b/"}},
        RowsCase{"doubled slash deepest", doubled, "a//b", "", {"f1:a//b/c.txt"}},
        RowsCase{"doubled slash with trailing slash", doubled, "a//b/", "", {}},
        RowsCase{"equal folders in first-shown order", equalFolders, "", "", {"real-B:B/", "real-b:b/"}},
        RowsCase{"equal folders in listing order when searched",
                 equalFolders,
                 "",
                 "b",
                 {"real-b:b/", "real-B:B/", "f1:B/x", "f2:b/y"}},
        RowsCase{"folding and numbers",
                 folding,
                 "",
                 "",
                 {"umlaut:Ä.txt", "a:a.txt", "b:b.txt", "f2:file2", "f10:file10", "decomposed:Mu\xCC\x88ller",
                  "composed:Müller", "r1:README", "r2:readme", "sharp:Straße", "upper:STRASSE", "Z:Z.txt"}},
        RowsCase{"search folds case and diacritics",
                 folding,
                 "",
                 "MÜLLER",
                 {"decomposed:Mu\xCC\x88ller", "composed:Müller"}},
        RowsCase{"search folds sharp s", folding, "", "strasse", {"sharp:Straße", "upper:STRASSE"}},
        RowsCase{
            "search keeps listing order of equal names", folding, "", "readme", {"r1:README", "r2:readme"}},
        RowsCase{
            "search from a subfolder", nested, "a/b", ".TXT", {"f1:a/b/c.txt", "f3:a/e.txt", "f2:d.txt"}},
        RowsCase{"search from an unlisted folder", nested, "nowhere", "c.t", {"f1:a/b/c.txt"}},
        RowsCase{"search shows no made-up folders", nested, "", "a", {"f1:a/b/c.txt", "f3:a/e.txt"}},
        RowsCase{"search without match", nested, "", "zz", {}},
        // A search that folds to nothing finds every row.
        RowsCase{"search of a lone combining mark", odd, "", "\xCC\x88", {"dir:dir/", "empty:", "x:x"}},
        RowsCase{"empty path shown nowhere", odd, "", "", {"dir:dir/", "x:x"}}));

// Folders come ahead of files. Within each group, "a" comes before "B" regardless of case, and
// "file2" before "file10" by number value.
TEST(CatalogRows, SortedPutsFoldersFirstThenNaturalOrder) {
    const std::vector<ArchiveEntry> rows{file("file10", "f10"), folder("B", "B"), file("file2", "f2"),
                                         folder("a", "a")};
    EXPECT_EQ(describe(ArchiveCatalog::sorted(rows)), (Lines{"a:a/", "B:B/", "f2:file2", "f10:file10"}));
}

// "read" is a prefix of the others and comes first. The three readme spellings compare equal and
// keep their input order 1, 2, 3.
TEST(CatalogRows, SortedIsStableForRowsThatCompareEqual) {
    const std::vector<ArchiveEntry> rows{file("README", "1"), file("readme", "2"), file("Readme", "3"),
                                         file("read", "0")};
    EXPECT_EQ(describe(ArchiveCatalog::sorted(rows)), (Lines{"0:read", "1:README", "2:readme", "3:Readme"}));
}

// In each pair, before must compare strictly below after.
struct Order {
    const char* before;
    const char* after;
};

void PrintTo(const Order& order, std::ostream* out) {
    *out << order.before << " < " << order.after;
}

class CollationOrder : public testing::TestWithParam<Order> {};

TEST_P(CollationOrder, ComparesAsTheFileManager) {
    // Both directions are checked, so a result of zero, or a sign that holds only one way round,
    // fails.
    EXPECT_LT(localizedCompare(GetParam().before, GetParam().after), 0);
    EXPECT_GT(localizedCompare(GetParam().after, GetParam().before), 0);
}

// The punctuation pairs pin the order of underscore, hyphen, blank, dot, digit and letter. The
// 20-digit pair expects the smaller number first even at that length. "z" < "Ω" puts Latin before
// Greek.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CollationOrder,
    testing::Values(Order{"file2", "file10"}, Order{"a", "B"}, Order{"B", "c"},
                    Order{"file9.txt", "file10.txt"}, Order{"x2y9", "x2y10"}, Order{"v1.9", "v1.10"},
                    Order{"file", "file1"}, Order{"Äpfel", "Birnen"}, Order{"Ärger2", "Zebra"},
                    Order{"a_b", "a-b"}, Order{"a b", "a.b"}, Order{"a.b", "a1"}, Order{"a1", "aa"},
                    Order{"18446744073709551615", "99999999999999999999"}, Order{"z", "Ω"}));

// "file007" equals "file7", so leading zeros in a number run do not count. The other pairs fold
// ligatures, stroked letters, ß and decomposed marks to plain letters.
TEST(Collation, EqualUnderFolding) {
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"Müller", "muller"},
                                                                               {"file007", "file7"},
                                                                               {"Straße", "STRASSE"},
                                                                               {"Ærø", "aero"},
                                                                               {"Mu\xCC\x88ller", "Müller"},
                                                                               {"ŁÓDŹ", "lodz"}}) {
        EXPECT_EQ(localizedCompare(a, b), 0) << a << " / " << b;
    }
    // Folding is applied to both the text and the search, so case and the umlaut both drop out.
    EXPECT_TRUE(localizedContains("Ordner/Übersicht.PDF", "ubersicht.pdf"));
    // An empty search text matches nothing here. This differs from std::string::find, which finds
    // "" in every string.
    EXPECT_FALSE(localizedContains("abc", ""));
    // Broken UTF-8 still folds, without reading past the end.
    EXPECT_TRUE(localizedContains("x\xC3", "X\xC3"));
    // foldCase only lowers case. Umlauts, ß and stroked letters survive, unlike in the comparison
    // folding above.
    EXPECT_EQ(foldCase("ÄÖÜ-Straße-ŁÓDŹ"), "äöü-straße-łódź");
}

} // namespace
