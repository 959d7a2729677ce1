// The contents browser: navigation, search, the reset rule, the cells and
// what the mouse and the keyboard do in the table.
#include "ui/browser/ArchiveBrowserView.h"
#include "PreviewModel.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveRowDelegate.h"
#include "ui/browser/ArchiveRowsModel.h"
#include "ui/components/CompatibleGlassButton.h"

#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

using namespace loomia;

namespace {

// Builds a file entry with a size of 10 by default and an id of "id-" plus its path, so the tests
// can select a row by that id.
ArchiveEntry file(const std::string& path, std::optional<std::uint64_t> size = 10,
                  const std::string& modified = {}) {
    return ArchiveEntry(path, false, size, modified, "id-" + path);
}

// Builds a folder entry, with no size by default and the same "id-" plus path scheme for its id.
ArchiveEntry folder(const std::string& path, std::optional<std::uint64_t> size = std::nullopt) {
    return ArchiveEntry(path, true, size, {}, "id-" + path);
}

// Collects the paths of the view's current rows in the order the view shows them.
std::vector<std::string> paths(const ArchiveBrowserView& view) {
    std::vector<std::string> result;
    for (std::size_t row = 0; row < view.rows().size(); ++row) {
        result.push_back(view.rows()[row].path);
    }
    return result;
}

// Returns the index of the first row with that path. An absent path stops the whole run through
// qFatal, naming the path, rather than letting a test go on with a wrong index.
std::size_t rowOf(const ArchiveBrowserView& view, const std::string& path) {
    for (std::size_t row = 0; row < view.rows().size(); ++row) {
        if (view.rows()[row].path == path) {
            return row;
        }
    }
    qFatal("no row %s", path.c_str());
}

// A browser over a listing, shown, its first refresh done.
struct Browser {
    PreviewModel preview{std::filesystem::path(LOOMIA_TEST_RESOURCES)}; // drags need the tools
    std::unique_ptr<ArchiveBrowserView> view;

    // The language, the listed archive and the entries are all set before the view is built, so
    // the view's first refresh already sees them.
    explicit Browser(std::vector<ArchiveEntry> entries, std::string language = "de") {
        ArchiveModel& model = *preview.model();
        model.language.set(language);
        model.listedArchive.set(std::filesystem::path("/tmp/Sammlung.zip"));
        model.archiveEntries.set(std::move(entries));
        view = std::make_unique<ArchiveBrowserView>(preview.model());
        view->resize(640, 520);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    ArchiveModel& model() { return *preview.model(); }
    ArchiveBrowserTable& table() { return *view->table(); }
    // Gives the on-screen rect of the name column for the row with that path. The test relies on
    // table rows being in the same order as the view's rows.
    QRect nameCell(const std::string& path) {
        return table().visualRect(table().model()->index(static_cast<int>(rowOf(*view, path)), 0));
    }
    // Gives the display text of one cell. As the tests use them, column 0 is the name, 1 the size
    // and 2 the date.
    QString cell(const std::string& path, int column) {
        return table().model()->index(static_cast<int>(rowOf(*view, path)), column).data().toString();
    }
};

// The parent sees key presses the table passes on.
class KeyWitness : public QObject {
public:
    // Counts the Return presses that reach the view.
    int returns = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            ++returns;
        }
        // Returning false lets every event go on as before, so the witness only counts and never
        // swallows a key.
        return false;
    }
};

// Sends the event straight to the target with a position that may be fractional. QTest's mouse
// helpers take whole points, so they could not test the 3.01-point drag cases.
void sendMouse(QWidget* target, QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
    QMouseEvent event(type, position, target->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class ArchiveBrowserViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case maps a folder to its parent. "a" goes to the root "", and "a//b/" goes to "a",
    // because empty pieces between or after the slashes are dropped.
    void upGoesToTheParentFolderDroppingEmptyPieces() {
        struct Case {
            std::string from;
            std::string to;
        };
        for (const Case& c : {Case{"a/b", "a"}, Case{"a", ""}, Case{"a//b/", "a"}, Case{"a/b/c", "a/b"}}) {
            // Each case gets a fresh browser, so no folder carries over from the case before.
            Browser browser({file("a/b/c/d.txt")});
            ArchiveEntry entry = folder("x");
            // The path is overwritten with the raw spelling, and folder() must report it back
            // unchanged before Up is pressed.
            entry.path = c.from; // as a listing may spell it
            browser.view->openFolder(entry);
            QCOMPARE(browser.view->folder(), c.from);
            QVERIFY(browser.view->upButton()->isEnabled());
            QTest::mouseClick(browser.view->upButton(), Qt::LeftButton);
            QCOMPARE(browser.view->folder(), c.to);
        }
    }

    // At the root, Up is off while Root stays on. Typing a search turns Up off again, and Root
    // then clears both the folder and the search.
    void upIsDisabledAtTheTopAndWhileSearching() {
        Browser browser({file("a/b/c.txt"), file("d.txt")});
        QVERIFY(!browser.view->upButton()->isEnabled());
        QVERIFY(browser.view->rootButton()->isEnabled());
        browser.view->openFolder(browser.view->rows()[rowOf(*browser.view, "a")]);
        QVERIFY(browser.view->upButton()->isEnabled());
        QTest::keyClicks(browser.view->searchField(), "c");
        QVERIFY(!browser.view->upButton()->isEnabled());
        QVERIFY(browser.view->rootButton()->isEnabled());
        QTest::mouseClick(browser.view->rootButton(), Qt::LeftButton);
        QCOMPARE(browser.view->folder(), "");
        QCOMPARE(browser.view->search(), "");
        QCOMPARE(browser.view->searchField()->text(), QString());
    }

    void searchFindsFromAnyFolderAndClearingReturnsToIt() {
        // The same search is run starting from the root, from a nested folder and from a folder
        // that has no match inside it.
        for (const std::string start : {"", "a", "a/b", "e"}) {
            Browser browser({file("a/b/c.txt"), file("d.txt"), folder("e"), file("e/f.txt")});
            if (!start.empty()) {
                ArchiveEntry entry = folder(start);
                browser.view->openFolder(entry);
            }
            const QString before = browser.view->titleText();
            QVERIFY(!browser.view->clearButton()->isVisible());
            // "c.T" finds "a/b/c.txt" from every start, even from "e". Matching therefore ignores
            // case and covers the whole archive, not just the open folder.
            QTest::keyClicks(browser.view->searchField(), "c.T");
            QCOMPARE(paths(*browser.view), std::vector<std::string>{"a/b/c.txt"});
            QCOMPARE(browser.view->titleText(), QString("Suchergebnisse"));
            QVERIFY(browser.view->clearButton()->isVisible());
            // Clearing the search returns to the folder it started from and restores that folder's
            // title.
            QTest::mouseClick(browser.view->clearButton(), Qt::LeftButton);
            QCOMPARE(browser.view->search(), "");
            QCOMPARE(browser.view->searchField()->text(), QString());
            QCOMPARE(browser.view->folder(), start);
            QCOMPARE(browser.view->titleText(), before);
            QVERIFY(!browser.view->clearButton()->isVisible());
        }
    }

    // Opening a folder from the search results clears the search and its field, and the title then
    // names the folder.
    void enteringAFolderLeavesSearchMode() {
        Browser browser({file("a/b/c.txt"), folder("a/b")});
        browser.view->setSearch("b");
        browser.view->openFolder(browser.view->rows()[rowOf(*browser.view, "a/b")]);
        QCOMPARE(browser.view->folder(), "a/b");
        QCOMPARE(browser.view->search(), "");
        QCOMPARE(browser.view->searchField()->text(), QString());
        QCOMPARE(browser.view->titleText(), QString("a/b"));
        // Passing a file to openFolder changes nothing.
        browser.view->openFolder(file("a/b/c.txt")); // a file changes nothing
        QCOMPARE(browser.view->folder(), "a/b");
    }

    // At the top level, the title is the archive's file name. QTRY_COMPARE allows the title to go
    // empty after the model changes, not only at once.
    void theTitleNamesTheArchiveAtTheTop() {
        Browser browser({file("x.txt")});
        QCOMPARE(browser.view->titleText(), QString("Sammlung.zip"));
        browser.model().listedArchive.set(std::nullopt);
        QTRY_COMPARE(browser.view->titleText(), QString());
    }

    void listingAnotherArchiveResetsFolderSearchAndSelection() {
        Browser browser({file("a/b/c.txt"), folder("a/b")});
        const auto placed = [&] {
            browser.view->openFolder(folder("a"));
            browser.view->select("id-a/b");
            browser.view->setSearch("c");
        };
        placed();
        // Setting the same path again keeps the folder, the search and the selection.
        // processEvents lets any queued reaction run before the checks.
        browser.model().listedArchive.set(std::filesystem::path("/tmp/Sammlung.zip")); // the same
        QCoreApplication::processEvents();
        QCOMPARE(browser.view->folder(), "a");
        QCOMPARE(browser.view->search(), "c");
        QCOMPARE(browser.view->selection(), std::optional<std::string>("id-a/b"));

        // A different archive resets the folder, the search, its field and the selection, and the
        // title names the new archive.
        browser.model().listedArchive.set(std::filesystem::path("/tmp/Andere.zip"));
        QTRY_COMPARE(browser.view->folder(), "");
        QCOMPARE(browser.view->search(), "");
        QCOMPARE(browser.view->searchField()->text(), QString());
        QCOMPARE(browser.view->selection(), std::nullopt);
        QCOMPARE(browser.view->titleText(), QString("Andere.zip"));
    }

    void theCountIgnoresFolders() {
        // Two folders give zero files in either language, because folders are never counted.
        for (const auto& [language, text] : {std::pair{"de", "0 Dateien"}, std::pair{"en", "0 files"}}) {
            Browser browser({folder("a"), folder("a/b")}, language);
            QCOMPARE(browser.view->countText(), QString(text));
        }
        // Inside "a" the count is still 3, for a/x, a/b/y and z: the count covers the whole
        // archive.
        Browser browser({folder("a"), file("a/x"), file("a/b/y"), file("z")});
        browser.view->openFolder(folder("a"));
        QCOMPARE(browser.view->countText(), QString("3 Dateien")); // the whole archive, not the folder
    }

    // An empty archive has its own text. A search with no match, and an open folder with no
    // entries, both show the no-match text.
    void emptyArchiveAndNoMatchTexts() {
        Browser empty({});
        QCOMPARE(empty.view->emptyText(), QString("Dieses Archiv ist leer."));
        QCOMPARE(empty.view->countText(), QString("0 Dateien"));
        Browser browser({file("a.txt")}, "en");
        QCOMPARE(browser.view->emptyText(), QString());
        browser.view->setSearch("zzz");
        QCOMPARE(browser.view->emptyText(), QString("No matching entries."));
        browser.view->openFolder(folder("nothing-here"));
        QCOMPARE(browser.view->emptyText(), QString("No matching entries."));
    }

    // The date is cut to minutes, so "2024-01-31 12:34:56" shows as "2024-01-31 12:34". A missing
    // size or date shows a dash. 1500 bytes shows as "1.5 kB", which means 1000 bytes to the kB.
    void cellsShowSizeDateAndDashes() {
        Browser browser({file("d.txt", 1500, "2024-01-31 12:34:56"), file("e.txt", std::nullopt, ""),
                         folder("f", 4096), file("README", 3)},
                        "en");
        QCOMPARE(browser.cell("d.txt", 2), QString("2024-01-31 12:34"));
        QCOMPARE(browser.cell("e.txt", 2), QString("—"));
        QCOMPARE(browser.cell("e.txt", 1), QString("—"));
        QCOMPARE(browser.cell("f", 1), QString("—")); // a folder's size is never shown
        QCOMPARE(browser.cell("d.txt", 1), QString("1.5 kB"));
        QCOMPARE(browser.cell("d.txt", 0), QString("d.txt"));
        QCOMPARE(browser.table().model()->headerData(1, Qt::Horizontal).toString(), QString("Size"));
        // Every cell's help text is the row's path.
        const QModelIndex name =
            browser.table().model()->index(static_cast<int>(rowOf(*browser.view, "f")), 0);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QString("f"));
    }

    // Names that would read as something else show what they hold: a
    // right-to-left override, a line feed and other control characters as
    // escapes in the cells, the help text, the detail line and the title;
    // the entry itself (its path for opening and dragging) is unchanged.
    void lyingNamesShowTheirControlCharacters() {
        const std::string override = "photo\u202Egnp.exe";
        Browser browser({file(override), file("two\nlines.txt"), folder("bell\a\x7f")});
        // Each control character shows as <U+XXXX> with four uppercase hex digits. For example, a
        // line feed shows as <U+000A>, a bell as <U+0007> and DEL as <U+007F>.
        QCOMPARE(browser.cell(override, 0), QString("photo<U+202E>gnp.exe"));
        QCOMPARE(browser.cell("two\nlines.txt", 0), QString("two<U+000A>lines.txt"));
        QCOMPARE(browser.cell("bell\a\x7f", 0), QString("bell<U+0007><U+007F>"));
        const QModelIndex name =
            browser.table().model()->index(static_cast<int>(rowOf(*browser.view, override)), 0);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QString("photo<U+202E>gnp.exe"));
        // The path role keeps the raw path, so opening and dragging still act on the real entry.
        QCOMPARE(name.data(ArchiveRowsModel::pathRole).toString(), QString::fromStdString(override));
        browser.view->select("id-" + override);
        QCOMPARE(browser.view->detailPath(), QString("photo<U+202E>gnp.exe"));
        browser.view->openFolder(folder("bell\a\x7f"));
        QCOMPARE(browser.view->titleText(), QString("bell<U+0007><U+007F>"));
    }

    // Before anything is selected, the detail line shows a hint. A folder reads "Ordner". README,
    // which has no extension, reads "Datei · 3 " followed by its size. b.txt has a type and a size
    // ending in " kB".
    void theDetailLineDescribesTheSelection() {
        Browser browser({folder("f", 4096), file("README", 3), file("b.txt", 2048)});
        QVERIFY(browser.view->hintText().startsWith("Ordner per Doppelklick"));
        browser.view->select("id-f");
        QCOMPARE(browser.view->detailPath(), QString("f"));
        QCOMPARE(browser.view->detailKind(), QString("Ordner"));
        browser.view->select("id-README");
        QVERIFY(browser.view->detailKind().startsWith("Datei · 3 "));
        // A mouse click on the name cell selects the row through the table, just as select() does.
        QTest::mouseClick(browser.table().viewport(), Qt::LeftButton, {}, browser.nameCell("b.txt").center());
        QCOMPARE(browser.view->selection(), std::optional<std::string>("id-b.txt"));
        QCOMPARE(browser.view->detailPath(), QString("b.txt"));
        QVERIFY(browser.view->detailKind().endsWith(" kB"));
        QVERIFY(!browser.view->detailKind().startsWith("Datei")); // text files have a type
        // A selection that is not among the rows shows the hint but stays.
        browser.view->openFolder(folder("f"));
        browser.view->select("id-b.txt");
        QVERIFY(!browser.view->hintText().isEmpty());
        QCOMPARE(browser.view->selection(), std::optional<std::string>("id-b.txt"));
    }

    // The detail line ends the card: under it only the card's padding of
    // 16, whether it shows the hint or the selected entry.
    void theDetailLineEndsTheCard() {
        Browser browser({folder("f", 4096), file("b.txt", 2048)});
        // Finds the lowest bottom edge of any visible label in the view's own coordinates and
        // returns the space left under it. processEvents first lets any layout change after a
        // selection or a resize take effect.
        const auto roomBelow = [&browser] {
            QCoreApplication::processEvents();
            int bottom = 0;
            for (const QLabel* text : browser.view->findChildren<QLabel*>()) {
                if (text->isVisible()) {
                    bottom = std::max(bottom, text->mapTo(browser.view.get(), QPoint(0, text->height())).y());
                }
            }
            return browser.view->height() - bottom;
        };
        QCOMPARE(roomBelow(), 16);
        browser.view->select("id-b.txt");
        QCOMPARE(roomBelow(), 16);
        browser.view->resize(900, 520);
        QCOMPARE(roomBelow(), 16);
    }

    // Return on a file leaves the folder as it is and lets the key reach the parent. Return on a
    // folder opens it and keeps the key, so the count stays at 1.
    void returnOpensOnlyFolders() {
        Browser browser({folder("f"), file("f/x"), file("g.txt")});
        KeyWitness witness;
        browser.view->installEventFilter(&witness);
        browser.table().setFocus();
        browser.view->select("id-g.txt");
        QTest::keyClick(&browser.table(), Qt::Key_Return);
        QCOMPARE(browser.view->folder(), "");
        QCOMPARE(witness.returns, 1); // passed on
        browser.view->select("id-f");
        QTest::keyClick(&browser.table(), Qt::Key_Return);
        QCOMPARE(browser.view->folder(), "f");
        QCOMPARE(witness.returns, 1); // handled
    }

    void chevronDoubleClickAndMenuOpenFolders() {
        Browser browser({folder("f"), file("f/x"), file("g.txt")});
        const QRect cell = browser.nameCell("f");
        // A click on the chevron alone opens the folder, with no double-click needed.
        QTest::mouseClick(browser.table().viewport(), Qt::LeftButton, {},
                          ArchiveRowDelegate::chevronRect(cell).center());
        QCOMPARE(browser.view->folder(), "f");

        // The browser goes back to the root before each double-click, so each opening starts from
        // the top. Double-clicking a file stays at the root.
        browser.view->goToRoot();
        QTest::mouseDClick(browser.table().viewport(), Qt::LeftButton, {}, browser.nameCell("f").center());
        QCOMPARE(browser.view->folder(), "f");
        browser.view->goToRoot();
        QTest::mouseDClick(browser.table().viewport(), Qt::LeftButton, {},
                           browser.nameCell("g.txt").center());
        QCOMPARE(browser.view->folder(), "");

        // Only a folder row gets a menu, holding a single open action. A file row, or no row at
        // all, gets no menu.
        std::unique_ptr<QMenu> menu = browser.table().contextMenuFor(rowOf(*browser.view, "f"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QString("Ordner öffnen"));
        QVERIFY(!browser.table().contextMenuFor(rowOf(*browser.view, "g.txt")));
        QVERIFY(!browser.table().contextMenuFor(std::nullopt));
        menu->actions().front()->trigger();
        QCOMPARE(browser.view->folder(), "f");
    }

    void aDragStartsBeyondThreePoints() {
        struct Case {
            QPointF move;
            bool drags;
        };
        // Distance is measured as a straight line. (3, 0) and (1.8, 2.4) both lie exactly 3 away
        // and do not drag; measured along the axes, the second would be 4.2 away. Just over 3, in
        // any direction, starts the drag.
        for (const Case& c : {Case{{3.0, 0}, false}, Case{{1.8, 2.4}, false}, Case{{3.01, 0}, true},
                              Case{{0, -3.01}, true}}) {
            Browser browser({file("g.txt"), folder("f")});
            int drags = 0;
            QPixmap image;
            // The drag hook is replaced, so no real drag loop runs. The hook counts the drags,
            // keeps the drag image and checks that the drag carries a URI list.
            browser.view->runDrag = [&](QDrag& drag) {
                ++drags;
                image = drag.pixmap();
                // QVERIFY returns nothing on failure, which would not compile in a hook that
                // returns a drop action. The check therefore runs inside an inner lambda with no
                // return value.
                [&] { QVERIFY(drag.mimeData()->hasFormat("text/uri-list")); }();
                return Qt::IgnoreAction;
            };
            QWidget* viewport = browser.table().viewport();
            // The .5 offsets make the start point fractional, so the distance cases are measured
            // from a point that is not a whole pixel.
            const QPointF start = QPointF(browser.nameCell("g.txt").topLeft()) + QPointF(40.5, 12.5);
            sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseMove, start + c.move, Qt::LeftButton);
            QCOMPARE(drags, c.drags ? 1 : 0);
            sendMouse(viewport, QEvent::MouseButtonRelease, start + c.move, Qt::NoButton);
            if (c.drags) {
                // The drag image is 32 by 32 in device-independent units, whatever the screen's
                // scale.
                QCOMPARE(image.deviceIndependentSize().toSize(), QSize(32, 32));
            }
        }
    }

    void aDoubleClickOnAFolderEndsThePendingDrag() {
        Browser browser({folder("f"), file("f/x"), file("g.txt")});
        int drags = 0;
        browser.view->runDrag = [&](QDrag&) {
            ++drags;
            return Qt::IgnoreAction;
        };
        QWidget* viewport = browser.table().viewport();
        const QPointF start = QPointF(browser.nameCell("f").topLeft()) + QPointF(40, 12);
        // The test sends the press, release and double-click that a real double-click delivers.
        // After the folder opens, no drag is left pending, and a later move with the button down
        // starts none.
        sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);
        sendMouse(viewport, QEvent::MouseButtonDblClick, start, Qt::LeftButton);
        QCOMPARE(browser.view->folder(), "f");
        QVERIFY(!browser.table().dragPending());
        sendMouse(viewport, QEvent::MouseMove, start + QPointF(20, 0), Qt::LeftButton);
        QCOMPARE(drags, 0);
    }

    void bigListingsAreSearchedOffTheMainThreadNewestWins() {
        std::vector<ArchiveEntry> entries;
        // The entries are spread over dir0 to dir6, so the root shows only those seven folders.
        for (int index = 0; index < 30000; ++index) {
            entries.push_back(file("dir" + std::to_string(index % 7) + "/file" + std::to_string(index)));
        }
        Browser browser(std::move(entries));
        QTRY_VERIFY(!browser.view->rowsPending());
        QCOMPARE(browser.view->rows().size(), std::size_t{7});
        // Three searches are set in quick succession. The title changes at once, while only the
        // newest search decides the rows that finally show.
        browser.view->setSearch("1");
        browser.view->setSearch("12");
        browser.view->setSearch("123");
        QCOMPARE(browser.view->titleText(), QString("Suchergebnisse"));
        QTRY_VERIFY_WITH_TIMEOUT(!browser.view->rowsPending(), 60000);
        for (std::size_t row = 0; row < browser.view->rows().size(); ++row) {
            QVERIFY(browser.view->rows()[row].path.find("123") != std::string::npos);
        }
        // Counting 0 to 29999 as five digits, "123" can start at three places: 12300–12399 gives
        // 100 numbers, x123y gives 3×10 = 30 and xx123 gives 30, 160 in all. "123" cannot appear
        // twice in five digits.
        QCOMPARE(browser.view->rows().size(), std::size_t{160}); // the numbers below 30000 holding 123
    }

    void aNewListingDuringASearchIsShownNotTheOldOne() {
        const auto listing = [](const std::string& stem) {
            std::vector<ArchiveEntry> entries;
            for (int index = 0; index < 30000; ++index) {
                entries.push_back(file(stem + std::to_string(index)));
            }
            return entries;
        };
        Browser browser(listing("alt"));
        browser.view->setSearch("9");
        // A search over 30000 entries is still pending right after setSearch.
        QVERIFY(browser.view->rowsPending());
        // The worker may be reading the old listing right now.
        browser.model().archiveEntries.set(listing("neu"));
        QTRY_VERIFY_WITH_TIMEOUT(!browser.view->rowsPending(), 60000);
        QCOMPARE(browser.view->search(), "9");
        QVERIFY(!browser.view->rows().empty());
        for (std::size_t row = 0; row < browser.view->rows().size(); ++row) {
            QVERIFY(browser.view->rows()[row].path.starts_with("neu"));
        }
    }
};

QTEST_MAIN(ArchiveBrowserViewTest)
#include "ArchiveBrowserViewTest.moc"
