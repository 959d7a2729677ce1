// The formats sheet: its texts in both languages, the order of the
// creatable formats, and how it opens and closes over the main window.
#include "ui/main/FormatsSheet.h"
#include "PreviewModel.h"
#include "support/Settle.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/components/SheetOverlay.h"
#include "ui/licenses/LicenseCatalog.h"
#include "ui/main/ArchiveContentsPanel.h"
#include "ui/main/ContentView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace loomia;
using test::settle;

namespace {

// Expected creatable formats in their fixed order, joined by a middle dot between spaces, and the
// same in both languages.
const char* const creatable = "RAR · 7Z · ZIP · TAR · GZIP · BZIP2 · XZ · LZIP · DMG · ISO · BROTLI · ZSTD · "
                              "LRZIP · AAR · WIM";

} // namespace

class FormatsSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row lists, in order, the title, the first three texts and the finished button's label.
    void textsInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("de")
            << "de"
            << QStringList{
                   QString::fromUtf8("Loomia · Formate"),
                   QStringLiteral("Erstellen"),
                   QStringLiteral("Entpacken"),
                   QString::fromUtf8("Passwortschutz und geteilte Archive: RAR, 7Z, ZIP. ZIP nutzt AES-256; "
                                     "zum Öffnen ist ein kompatibles Archivprogramm erforderlich. "
                                     "EXE-Dateien werden als Archive gelesen. Nicht jede EXE-Datei enthält "
                                     "ein entpackbares Archiv."),
                   QStringLiteral("Fertig"),
               };
        QTest::newRow("en") << "en"
                            << QStringList{
                                   QString::fromUtf8("Loomia · Formats"),
                                   QStringLiteral("Create"),
                                   QStringLiteral("Extract"),
                                   QStringLiteral(
                                       "Password protection and split archives: RAR, 7Z, ZIP. ZIP uses "
                                       "AES-256 and requires a compatible archive app. EXE files are "
                                       "read as archives. Not every EXE contains an extractable archive."),
                                   QStringLiteral("Finished"),
                               };
    }
    void textsInBothLanguages() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        PreviewModel preview;
        // The language is set before the sheet is built, so construction itself must pick the
        // right language.
        preview.model()->language.set(language.toStdString());
        FormatsSheet sheet(preview.model());
        QCOMPARE(sheet.title()->text(), texts[0]);
        QCOMPARE(sheet.text(0)->text(), texts[1]);
        QCOMPARE(sheet.text(1)->text(), texts[2]);
        QCOMPARE(sheet.text(2)->text(), texts[3]);
        QCOMPARE(sheet.finishedButton()->text(), texts[4]);
        // The format names are the same in both languages.
        QCOMPARE(sheet.creatableList()->text(), QString::fromUtf8(creatable));
        // The readable list is compared with LicenseCatalog's string built from its data and size,
        // so the sheet and the catalog cannot drift apart.
        QCOMPARE(sheet.readableList()->text(),
                 QString::fromUtf8(LicenseCatalog::extractionFormats.data(),
                                   qsizetype(LicenseCatalog::extractionFormats.size())));
        // 33 separators mean 34 names in the readable list.
        QCOMPARE(sheet.readableList()->text().count(QString::fromUtf8(" · ")), 33);
        // Both notes after the first, the RAR note last, each translated.
        for (int index = 3; index < 5; ++index) {
            QVERIFY(!sheet.text(index)->text().isEmpty());
        }
        // Only the German row expects this opening, so the English note must begin differently,
        // which shows it is translated.
        QCOMPARE(sheet.text(4)->text().startsWith(QStringLiteral("RAR-Archive erstellt Loomia")),
                 language == QStringLiteral("de"));
        // The sheet's width is fixed, whatever the language.
        QCOMPARE(sheet.width(), 600);
    }

    // The showFormats flag alone opens the overlay. Both ways of closing clear the flag at once,
    // and the overlay hides after settling.
    void opensWithTheFlagAndClosesByItsButtonOrEscape() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        view.resize(900, 680);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(!view.formatsOverlay()->isVisible());

        model.showFormats.set(true);
        settle();
        QVERIFY(view.formatsOverlay()->isVisible());
        auto* sheet = qobject_cast<FormatsSheet*>(view.formatsOverlay()->sheet());
        QVERIFY(sheet);
        // The whole sheet fits the window, nothing cut off at the bottom.
        QCOMPARE(sheet->height(), sheet->heightForWidth(FormatsSheet::sheetWidth));
        QVERIFY(view.rect().contains(sheet->geometry()));
        sheet->finishedButton()->click();
        QVERIFY(!model.showFormats.get());
        settle();
        QVERIFY(!view.formatsOverlay()->isVisible());

        model.showFormats.set(true);
        settle();
        // Escape goes to the sheet itself, the second way of closing after the finished button.
        QTest::keyClick(view.formatsOverlay()->sheet(), Qt::Key_Escape);
        QVERIFY(!model.showFormats.get());
        settle();
        QVERIFY(!view.formatsOverlay()->isVisible());
    }

    // A loaded listing is set up directly on the model. The sheet must take Escape first, leaving
    // the listing and its one file in place.
    void escapeOverTheContentsPanelClosesOnlyTheSheet() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::list);
        model.files.set({"/tmp/a.zip"});
        model.listedArchive.set(std::filesystem::path("/tmp/a.zip"));
        model.catalogLoaded.set(true);
        ContentView view(preview.model());
        view.resize(900, 680);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        model.showFormats.set(true);
        settle();
        QTest::keyClick(view.formatsOverlay()->sheet(), Qt::Key_Escape);
        QVERIFY(!model.showFormats.get());
        QVERIFY(model.catalogLoaded.get());
        QCOMPARE(model.files.get().size(), std::size_t(1));
    }
};

QTEST_MAIN(FormatsSheetTest)
#include "FormatsSheetTest.moc"
