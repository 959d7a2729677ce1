// The credits' catalogue and the licence reader, and the sheet that shows them.
#include "ui/licenses/LicenseCatalog.h"

#include "PreviewModel.h"
#include "support/Settle.h"
#include "ui/components/SheetOverlay.h"
#include "ui/licenses/LicensesView.h"
#include "ui/main/ContentView.h"
#include "ui/picker/OrangePopUpControl.h"
#include "ui/text/UiText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace loomia;

namespace {

// Turns the catalogue's string_view fields into QString; passing the size explicitly means the
// view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Creates or overwrites the file at path, since write-only opening truncates it. On a failed open,
// QVERIFY records the failure and returns from this helper only, so the calling slot goes on
// without the file. The QFile closes and flushes when it leaves scope, so a read right after the
// call sees the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The slots share one temporary folder. initTestCase fills it before any other slot runs, and
// later slots depend on the files it wrote, so a slot that rewrites a file must put the original
// content back.
class LicenseCatalogTest : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and its contents when the test object is destroyed, so the
    // files last for the whole run.
    QTemporaryDir folder_;

    // Resource root passed to LicenseCatalog::read and LicensesView; the documents are looked up
    // in its Licenses subfolder, which initTestCase creates.
    QString resources() const { return folder_.filePath(QStringLiteral("Resources")); }

private Q_SLOTS:
    // Runs once before every other slot. It writes two listed documents, one unlisted file inside
    // Licenses and one file above it, so each refusal case has a real file it could reach. The
    // listed brotli.txt is never written and serves as the missing case.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir().mkpath(resources() + QStringLiteral("/Licenses")));
        writeFile(resources() + QStringLiteral("/Licenses/7-Zip.txt"), QByteArray("7-Zip © Igor Pavlov\n"));
        // "Grüße" in Latin-1: not UTF-8.
        writeFile(resources() + QStringLiteral("/Licenses/lzip.txt"), QByteArray("Gr\xFC\xDF"
                                                                                 "e"));
        // Sits one level above Licenses, so a read that followed "../secret.txt" would find real
        // content.
        writeFile(resources() + QStringLiteral("/secret.txt"), QByteArray("not a licence"));
        // Exists but is not catalogued, so its refusal must come from the list and not from a
        // missing file.
        writeFile(resources() + QStringLiteral("/Licenses/other.txt"), QByteArray("unlisted"));
    }

    // The formats form one string joined by " · ". removeDuplicates returns how many entries it
    // dropped, so 0 proves the 34 names are distinct.
    void formatsAreTheThirtyFourNames() {
        QStringList formats = qs(LicenseCatalog::extractionFormats).split(QStringLiteral(" · "));
        QCOMPARE(formats.size(), 34);
        QCOMPARE(formats.first(), QStringLiteral("7Z"));
        QCOMPARE(formats.last(), QStringLiteral("AAR"));
        QCOMPARE(formats.removeDuplicates(), 0);
    }

    // Groups and documents are compared as whole ordered lists, so reordering the catalogue breaks
    // this slot. The titles at indexes 3 and 10 pin particular positions.
    void groupsAndDocumentsInOrder() {
        QStringList ids;
        for (const LicenseGroup& group : LicenseCatalog::groups()) {
            ids << qs(group.id);
        }
        QCOMPARE(ids, QStringList({"rar", "7zip", "lzip", "brotli", "zstd", "lrzip", "cpt", "is3", "system",
                                   "wpress"}));
        QStringList files;
        for (const LicenseDocument& document : LicenseCatalog::documents()) {
            files << qs(document.filename);
        }
        QCOMPARE(files, QStringList({"Alle-Lizenzen.txt", "Liesmich.txt", "RAR-Werkzeug-Lizenz.txt",
                                     "7-Zip.txt", "lzip.txt", "brotli.txt", "zstandard.txt", "lrzip.txt",
                                     "unar.txt", "unshieldv3.txt", "blast.txt"}));
        QCOMPARE(qs(LicenseCatalog::documents()[3].title), QStringLiteral("7-Zip"));
        QCOMPARE(qs(LicenseCatalog::documents()[10].title), QStringLiteral("blast / Mark Adler"));
    }

    // The credits say who does what here: DMG, XIP and Apple Archive are
    // read by Loomia's own tools (its row), not by a part of the system; IS3
    // by our unshieldv3 with David Eriksson's libdynamite (MIT), not blast.
    void theRowsCreditWhatReadsEachFormatHere() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // Returns a copy of the group with the matching id. qFatal aborts the whole run when none
        // matches, so no value is returned after it.
        const auto row = [](const char* id) {
            for (const LicenseGroup& group : LicenseCatalog::groups()) {
                if (group.id == id) {
                    return group;
                }
            }
            qFatal("no group %s", id);
        };
        // The rows go through UiText::tr, which reads model.language, so the credits are checked
        // in both languages.
        for (const char* language : {"de", "en"}) {
            model.language.set(language);
            const QString system = UiText::tr(model, row("system").formats);
            const QString own = UiText::tr(model, row("wpress").formats);
            // Each of these three must appear in the own-tools row and be absent from the system
            // row.
            for (const QString format :
                 {QStringLiteral("DMG"), QStringLiteral("XIP"), QStringLiteral("AAR")}) {
                QVERIFY2(!system.contains(format), qPrintable(system));
                QVERIFY2(own.contains(format), qPrintable(own));
            }
            QVERIFY(system.startsWith(QStringLiteral("ZIP, JAR")));
            QVERIFY(own.startsWith(QStringLiteral("WPRESS")));
            const QString is3 = UiText::tr(model, row("is3").license);
            QCOMPARE(is3, QStringLiteral("Vantly / David Eriksson (libdynamite) · Loomia / MIT"));
            QCOMPARE(UiText::tr(model, row("is3").title), QStringLiteral("unshieldv3 / libdynamite"));
        }
    }

    // The text must match exactly, trailing newline included.
    void readsListedDocuments() {
        QCOMPARE(LicenseCatalog::read(QStringLiteral("7-Zip.txt"), resources()),
                 std::optional<QString>(QStringLiteral("7-Zip © Igor Pavlov\n")));
        // Bytes that are not UTF-8 are read as Latin-1.
        QCOMPARE(LicenseCatalog::read(QStringLiteral("lzip.txt"), resources()),
                 std::optional<QString>(QStringLiteral("Grüße")));
    }

    // Each row names something read must refuse. "./7-Zip.txt" and the absolute path both reach an
    // existing listed file, so only the exact catalogued name may be accepted. The case-changed
    // name tests that matching is case-sensitive.
    void refusesEverythingElse_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unlisted file") << QStringLiteral("other.txt");
        QTest::newRow("path out of the folder") << QStringLiteral("../secret.txt");
        QTest::newRow("path into the folder") << QStringLiteral("./7-Zip.txt");
        QTest::newRow("absolute path") << resources() + QStringLiteral("/Licenses/7-Zip.txt");
        QTest::newRow("different case") << QStringLiteral("7-zip.txt");
        QTest::newRow("empty") << QString();
        QTest::newRow("listed but missing") << QStringLiteral("brotli.txt");
    }
    void refusesEverythingElse() {
        QFETCH(QString, name);
        // Refused names and absent files both give nullopt, so the caller cannot tell them apart.
        QCOMPARE(LicenseCatalog::read(name, resources()), std::nullopt);
    }

    // With no resource folder, even a listed name reads nothing.
    void noResourceFolderReadsNothing() {
        QCOMPARE(LicenseCatalog::read(QStringLiteral("7-Zip.txt"), std::nullopt), std::nullopt);
    }

    // LOOMIA_TEST_RESOURCES points at the resources the build assembled. Every catalogued document
    // must be present there and non-empty.
    void theBuildAssemblesEveryDocument() {
        for (const LicenseDocument& document : LicenseCatalog::documents()) {
            const std::optional<QString> text =
                LicenseCatalog::read(qs(document.filename), QStringLiteral(LOOMIA_TEST_RESOURCES));
            QVERIFY2(text && !text->isEmpty(), document.filename.data());
        }
        const QString all =
            *LicenseCatalog::read(QStringLiteral("Alle-Lizenzen.txt"), QStringLiteral(LOOMIA_TEST_RESOURCES));
        QVERIFY(all.contains(QStringLiteral("Igor Pavlov")));
        QVERIFY(all.contains(QStringLiteral("Antonio Diaz Diaz")));
        // unshieldv3's document carries the licence of the library it links.
        const QString unshield =
            *LicenseCatalog::read(QStringLiteral("unshieldv3.txt"), QStringLiteral(LOOMIA_TEST_RESOURCES));
        QVERIFY(unshield.contains(QStringLiteral("David Eriksson")));
        QVERIFY(unshield.contains(QStringLiteral("License: MIT")));
        QVERIFY(all.contains(QStringLiteral("libdynamite")));
        QVERIFY(all.contains(QStringLiteral("Lucide")));
    }

    // The view opens on the combined document. The temporary folder lacks that file, so the error
    // text shows while the picker still offers all 11 entries.
    void sheetShowsTheChosenDocumentAndAMissingOne() {
        PreviewModel preview;
        LicensesView view(preview.model(), resources());
        QCOMPARE(view.document(), QStringLiteral("Alle-Lizenzen.txt"));
        // Not in this folder: the sheet says so and stays usable.
        QCOMPARE(view.documentText()->text(), QStringLiteral("Lizenztext konnte nicht geladen werden."));
        QCOMPARE(view.documentPicker()->control()->menu()->actions().size(), 11);
        // Choosing in the menu writes through to the sheet.
        const auto& options = view.documentPicker()->options();
        // The menu action is found by the position of the matching option, which assumes actions
        // and options are in the same order. trigger() stands in for the user choosing it.
        const auto sevenZip = std::find_if(options.begin(), options.end(),
                                           [](const auto& option) { return option.value == "7-Zip.txt"; });
        QVERIFY(sevenZip != options.end());
        view.documentPicker()->control()->menu()->actions()[int(sevenZip - options.begin())]->trigger();
        QCOMPARE(view.document(), QStringLiteral("7-Zip.txt"));
        QCOMPARE(view.documentPicker()->selectedIndex(), int(sevenZip - options.begin()));
        QCOMPARE(view.documentText()->text(), QStringLiteral("7-Zip © Igor Pavlov\n"));
        // Read afresh each time: a changed file shows when chosen again.
        writeFile(resources() + QStringLiteral("/Licenses/7-Zip.txt"), QByteArray("changed"));
        view.setDocument(QStringLiteral("lzip.txt"));
        view.setDocument(QStringLiteral("7-Zip.txt"));
        QCOMPARE(view.documentText()->text(), QStringLiteral("changed"));
        writeFile(resources() + QStringLiteral("/Licenses/7-Zip.txt"), QByteArray("7-Zip © Igor Pavlov\n"));

        // The spy is created before the click so the single emission is counted.
        QSignalSpy finished(&view, &LicensesView::finished);
        QTest::mouseClick(view.finishedButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
    }

    // Here the language is set before the view is built. sheetFollowsTheLanguage instead switches
    // it afterwards.
    void sheetSpeaksEnglish() {
        PreviewModel preview;
        preview.model()->language.set("en");
        LicensesView view(preview.model(), resources());
        QCOMPARE(view.documentText()->text(), QStringLiteral("Unable to load the license text."));
        QCOMPARE(view.documentPicker()->options().front().label, QStringLiteral("All license texts"));
        QCOMPARE(view.finishedButton()->text(), QStringLiteral("Finished"));
    }

    // The width stays 720 throughout. The heights are the window height minus 24 (620 gives 596,
    // 560 gives 536), except that a 780 window gives 680 rather than 756, so the height has a
    // ceiling.
    void sheetFitsTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("sheet");
        QTest::newRow("room enough") << QSize(1000, 780) << QSize(720, 680);
        QTest::newRow("default window") << QSize(800, 620) << QSize(720, 596);
        QTest::newRow("smallest window") << QSize(760, 560) << QSize(720, 536);
    }
    void sheetFitsTheWindow() {
        QFETCH(QSize, window);
        QFETCH(QSize, sheet);
        // Built on the build's resources so the sheet shows real documents.
        PreviewModel preview(std::filesystem::path(LOOMIA_TEST_RESOURCES));
        ContentView content(preview.model());
        content.resize(window);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        // Setting showLicenses opens the sheet in the overlay. Settling lets the layout finish
        // before the size is read.
        preview.model()->showLicenses.set(true);
        test::settle();
        auto* view = qobject_cast<LicensesView*>(content.sheetOverlay()->sheet());
        QVERIFY(view);
        QCOMPARE(view->size(), sheet);
        // Whole, contour included, with room around it; what does not fit scrolls.
        const int margin = SheetOverlay::margin;
        // Insetting the window by the overlay margin on every side must still contain the sheet's
        // whole geometry.
        QVERIFY(content.rect().adjusted(margin, margin, -margin, -margin).contains(view->geometry()));
        // A maximum above 0 means the content is taller than its viewport, even in the largest
        // window.
        QVERIFY(view->page()->verticalScrollBar()->maximum() > 0);
    }

    // The language changes after construction, so the view must retranslate itself. settle() lets
    // it react.
    void sheetFollowsTheLanguage() {
        PreviewModel preview;
        LicensesView view(preview.model(), resources());
        preview.model()->language.set("en");
        test::settle();
        QCOMPARE(view.finishedButton()->text(), QStringLiteral("Finished"));
        QCOMPARE(view.documentText()->text(), QStringLiteral("Unable to load the license text."));
        QCOMPARE(view.documentPicker()->title(), QStringLiteral("Document"));
        QCOMPARE(view.documentPicker()->control()->items().front(), QStringLiteral("All license texts"));
        QStringList shown;
        // Collects every label's text so the English headings can be found and the German one
        // shown to be gone.
        for (const QLabel* text : view.findChildren<QLabel*>()) {
            shown << text->text();
        }
        for (const char* english : {"Licenses & archive formats", "Extraction formats", "RAR archive engines",
                                    "Original license texts"}) {
            QVERIFY2(shown.contains(QString::fromUtf8(english)), english);
        }
        QVERIFY(!shown.contains(QStringLiteral("Lizenzen & Archivformate")));
    }

    // Every document: the page ends with the document's card, the picker's
    // button at the trailing edge above it.
    void thePageEndsWithTheDocument() {
        // The size matches the default window's sheet from sheetFitsTheWindow_data.
        PreviewModel preview;
        LicensesView view(preview.model(), QStringLiteral(LOOMIA_TEST_RESOURCES));
        view.resize(720, 596);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* page = view.page()->widget();
        QWidget* card = view.documentText()->parentWidget();
        for (const LicenseDocument& document : LicenseCatalog::documents()) {
            view.setDocument(qs(document.filename));
            test::settle();
            QVERIFY2(!view.documentText()->text().startsWith(QStringLiteral("Lizenztext")),
                     document.filename.data());
            // bottom() is top plus height minus 1, so the extra 1 makes the page end exactly at
            // the card's last pixel, with nothing below it.
            QCOMPARE(page->height(), card->geometry().bottom() + 1);
            // The control's geometry is relative to the picker, and translating by the picker's
            // position lets its right edge be compared with the card's.
            const QRect control =
                view.documentPicker()->control()->geometry().translated(view.documentPicker()->pos());
            QCOMPARE(control.right(), card->geometry().right());
        }
    }
};

// QTEST_MAIN builds the application and runs the private slots. The .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(LicenseCatalogTest)
#include "LicenseCatalogTest.moc"
