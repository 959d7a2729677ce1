// The option cards of the work area: destination, format, completion
// actions and the password field, each bound to the model both ways.
#include "PreviewModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/Divider.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/SymbolHeadline.h"
#include "ui/components/TintedCheckBox.h"
#include "ui/main/CompletionActionsCard.h"
#include "ui/main/DestinationCard.h"
#include "ui/main/FormatCard.h"
#include "ui/main/PasswordField.h"
#include "ui/main/WorkArea.h"
#include "ui/style/TextStyles.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>

using namespace loomia;

namespace {

// Lets the model's announcements reach the views.
void settle() {
    // Two passes: the first delivers the model's queued refresh, and the second runs anything that
    // refresh queued in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Decodes the literal as UTF-8 so texts with umlauts compare equal to what the views show.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The work area needs a DesktopServices; this one does nothing and reports success.
struct NoDesktop final : DesktopServices {
    bool reveal(const std::filesystem::path&) override { return true; }
    bool openFolder(const std::filesystem::path&) override { return true; }
};

// A work area in the main column's usual width, shown offscreen.
struct Page {
    // Members initialise in declaration order, so `preview` exists before `model` binds to it and
    // before `area` is built from its model. `desktop` must also come before `area`.
    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    NoDesktop desktop;
    WorkArea area{preview.model(), desktop};

    // Resized and shown before settling, so the first layout and the first model refresh are done
    // before any check.
    explicit Page(int width = 560) {
        area.resize(width, 900);
        area.show();
        settle();
    }
    DestinationCard& destination() const { return *area.destinationCard(); }
    FormatCard& format() const { return *area.formatCard(); }
    CompletionActionsCard& completion() const { return *area.completionActionsCard(); }
    // Shown on the page (the page itself is shown).
    bool shows(const QWidget* widget) const { return widget->isVisibleTo(&area); }
    // Picks a format the way a user would, by emitting the control's activated signal with the
    // format's position in allArchiveFormats. The picker's options follow that order, as the
    // fifteen-format test asserts. It settles afterwards so the cards reflect the pick.
    void pickFormat(ArchiveFormat format) const {
        const auto index =
            std::find(allArchiveFormats.begin(), allArchiveFormats.end(), format) - allArchiveFormats.begin();
        Q_EMIT this->format().formatPicker()->control()->activated(static_cast<int>(index));
        settle();
    }
};

// The option labels in the picker's order, for comparing a whole menu at once.
template <class T> QStringList labels(const OrangeMenuPicker<T>& picker) {
    QStringList result;
    for (const auto& option : picker.options()) {
        result.push_back(option.label);
    }
    return result;
}

// The card's visible children in layout order.
QList<QWidget*> shownInOrder(const QWidget& card) {
    // Walks the card's own layout, so only direct layout items count. Spacers and nested layouts
    // have no widget and are skipped. isHidden() reads each widget's own hidden flag, so the
    // result does not depend on whether the card itself is on screen.
    QList<QWidget*> result;
    QLayout* layout = card.layout();
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* widget = layout->itemAt(index)->widget();
        if (widget && !widget->isHidden()) {
            result.push_back(widget);
        }
    }
    return result;
}

} // namespace

class OptionCardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutADestinationTheCardAsksForOneOnce() {
        // A fresh page per language, so the English pass cannot inherit a destination set in the
        // German one.
        for (const char* language : {"de", "en"}) {
            Page page;
            page.model.language.set(language);
            settle();
            const bool english = std::string_view(language) == "en";
            DestinationCard& card = page.destination();
            QCOMPARE(card.headline()->text(),
                     english ? u("Destination for creating archives") : u("Zielordner zum Packen"));
            QCOMPARE(card.chooseButton()->text(), english ? u("Choose folder …") : u("Ordner wählen …"));
            QVERIFY(page.shows(card.chooseOnceHint()));
            QCOMPARE(card.chooseOnceHint()->text(),
                     english ? u("Choose once. Save directly here from then on.")
                             : u("Einmal auswählen. Danach direkt hier speichern."));
            QVERIFY(!page.shows(card.path()));
            QVERIFY(!page.shows(card.savedLine()));

            // Once a destination is set, the hint gives way to the path and the "saved" line, and
            // the button's text changes.
            page.model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
            settle();
            QCOMPARE(card.chooseButton()->text(), english ? u("Change …") : u("Ändern …"));
            QVERIFY(!page.shows(card.chooseOnceHint()));
            QVERIFY(page.shows(card.path()));
            QCOMPARE(card.path()->text(), u("/home/ana/Archive"));
            QVERIFY(page.shows(card.savedLine()));
            QCOMPARE(card.savedLine()->text(),
                     english ? u("Saved · Used again the next time you open the app.")
                             : u("Gespeichert · Wird beim nächsten Start wieder verwendet."));
        }
    }

    void theButtonOpensTheFolderPanelOfTheCurrentPurpose() {
        Page page;
        page.destination().chooseButton()->click();
        // The click opens exactly one folder panel through the preview model's counter.
        QCOMPARE(page.preview.openPanels(), 1);
    }

    void aLongPathTakesTwoLinesAtMostAndIsShortenedInTheMiddle() {
        // The main column's width at the window's minimum size.
        Page page(760 - 190 - 4);
        // A path of well over two hundred characters, too long for two lines at this width, so the
        // middle must be elided.
        const QString folder = u("/home/ana/") + QString(12, 'x') +
                               u("/Projekte/2026/Kunden/Sehr langer "
                                 "Ordnername mit vielen Wörtern/") +
                               QString(40, 'y') + u("/Archiv-Ablage/") + QString(120, 'z') + u("/Ende");
        page.model.packDestination.set(folder.toStdString());
        settle();
        MiddleElidedLabel& path = *page.destination().path();
        // fullText() keeps the whole path, while text() holds what is displayed.
        QCOMPARE(path.fullText(), folder);
        QVERIFY(path.textInteractionFlags() & Qt::TextSelectableByMouse);
        // The displayed text breaks its lines with '\n'.
        const QStringList lines = path.text().split('\n');
        QCOMPARE(lines.size(), 2);
        const QString shown = lines.join(QString());
        // U+2026 is the horizontal ellipsis. Middle elision keeps both the start and the end, as
        // the next two checks confirm.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(u("/home/ana/")));
        QVERIFY(shown.endsWith(u("/Ende")));
        for (const QString& line : lines) {
            // Each line must fit inside the contents width. Trimming ignores whitespace left at a
            // break.
            QVERIFY(path.fontMetrics().horizontalAdvance(line.trimmed()) <= path.contentsRect().width());
        }
        // At least two line heights but under three: the label takes both lines and no more.
        QVERIFY(path.height() >= 2 * path.fontMetrics().height());
        QVERIFY(path.height() < 3 * path.fontMetrics().height());
        QCOMPARE(path.font().pixelSize(), textFont(TextStyle::callout).pixelSize());

        // The page never grows sideways for it, nor for a long name.
        QCOMPARE(page.area.widget()->width(), page.area.viewport()->width());
        page.model.archiveName.set(std::string(300, 'n'));
        page.model.language.set("en");
        settle();
        QCOMPARE(page.area.widget()->width(), page.area.viewport()->width());

        // A short path shows whole on one line.
        page.model.packDestination.set(std::filesystem::path("/tmp/out"));
        settle();
        QCOMPARE(path.text(), u("/tmp/out"));
        // Layouts settle level by level.
        QTRY_COMPARE(path.height(), path.fontMetrics().height());
    }

    void switchingPurposeSwapsDestinationAndCheckboxes() {
        Page page;
        ArchiveModel& model = page.model;
        model.packDestination.set(std::filesystem::path("/home/ana/Gepackt"));
        model.unpackDestination.set(std::filesystem::path("/home/ana/Entpackt"));
        model.trashAfterPacking.set(true);
        model.openAfterPacking.set(true);
        model.revealAfterUnpacking.set(true);
        model.closeAfterUnpacking.set(true);
        settle();
        // The four boxes in order: trash, show in file manager, open window, quit.
        const auto states = [&page] {
            QList<bool> result;
            for (std::size_t index = 0; index < 4; ++index) {
                result.push_back(page.completion().checkBox(index)->isChecked());
            }
            return result;
        };
        QCOMPARE(page.destination().path()->fullText(), u("/home/ana/Gepackt"));
        // In pack mode the boxes read the packing settings. Trash and open are on; the unset
        // reveal setting and closeAfterPacking are off.
        QCOMPARE(states(), (QList<bool>{true, false, true, false}));
        QCOMPARE(page.completion().checkBox(0)->text(), u("Originale nach dem Packen in den Papierkorb"));
        QCOMPARE(page.completion().checkBox(3)->text(), u("Loomia nach dem Packen schließen"));

        model.mode.set(Mode::unpack);
        settle();
        QCOMPARE(page.destination().headline()->text(), u("Zielordner zum Entpacken"));
        QCOMPARE(page.destination().path()->fullText(), u("/home/ana/Entpackt"));
        // In unpack mode the same boxes read the unpacking settings instead: reveal and close on,
        // trash and open off.
        QCOMPARE(states(), (QList<bool>{false, true, false, true}));
        QCOMPARE(page.completion().checkBox(0)->text(), u("Archive nach dem Entpacken in den Papierkorb"));
        QCOMPARE(page.completion().checkBox(1)->text(), u("Ergebnis im Dateimanager anzeigen"));
        QCOMPARE(page.completion().checkBox(2)->text(), u("App-Fenster nach Abschluss öffnen"));
        QCOMPARE(page.completion().checkBox(3)->text(), u("Loomia nach dem Entpacken schließen"));
        // The archive name belongs to packing only.
        QVERIFY(!page.shows(page.destination().nameField()));
        QVERIFY(!page.shows(page.destination().extensionLine()));

        // A click writes the unpacking setting and leaves packing's alone.
        QTest::mouseClick(page.completion().checkBox(0), Qt::LeftButton);
        settle();
        QVERIFY(model.trashAfterUnpacking.get());
        QVERIFY(model.trashAfterPacking.get());
        QTest::mouseClick(page.completion().checkBox(0), Qt::LeftButton);
        settle();
        QVERIFY(!model.trashAfterUnpacking.get());
        QVERIFY(model.trashAfterPacking.get());

        // Open window and quit exclude each other, and the boxes show it at once.
        QTest::mouseClick(page.completion().checkBox(2), Qt::LeftButton);
        settle();
        QVERIFY(model.openAfterUnpacking.get());
        QVERIFY(!model.closeAfterUnpacking.get());
        QCOMPARE(states(), (QList<bool>{false, true, true, false}));
        QVERIFY(model.openAfterPacking.get());

        model.mode.set(Mode::pack);
        settle();
        QCOMPARE(page.destination().path()->fullText(), u("/home/ana/Gepackt"));
        // Back in pack mode, the packing destination and boxes are exactly as first set.
        QCOMPARE(states(), (QList<bool>{true, false, true, false}));
    }

    void theCheckboxesSpeakEnglish() {
        Page page;
        page.model.language.set("en");
        settle();
        CompletionActionsCard& card = page.completion();
        QCOMPARE(card.headline()->text(), u("After successful completion"));
        QCOMPARE(card.headline()->symbol(), u("checklist"));
        QCOMPARE(card.checkBox(0)->text(), u("Move originals to Trash after packing"));
        QCOMPARE(card.checkBox(1)->text(), u("Show result in file manager"));
        QCOMPARE(card.checkBox(2)->text(), u("Open app window after completion"));
        QCOMPARE(card.checkBox(3)->text(), u("Quit Loomia after packing"));
        QCOMPARE(card.queueCaption()->text(),
                 u("Applies to the entire queue. Loomia stays open if an error occurs or you cancel."));
        QVERIFY(card.queueCaption()->wordWrap());
    }

    void theBackgroundCaptionNeedsTheTrayIcon() {
        Page page;
        CompletionActionsCard& card = page.completion();
        // Replaces the card's tray check so the test decides whether a tray exists.
        card.setTrayAvailability([] { return true; });
        page.model.showMenuBar.set(true);
        settle();
        QVERIFY(page.shows(card.backgroundCaption()));
        QVERIFY(card.backgroundCaption()->wordWrap());
        QCOMPARE(card.backgroundCaption()->text(),
                 u("Beim automatischen Schließen bleiben das Symbol im Infobereich und Loomia im Hintergrund "
                   "aktiv. Über Beenden wird die App vollständig geschlossen."));
        page.model.language.set("en");
        settle();
        QCOMPARE(card.backgroundCaption()->text(),
                 u("When closing automatically, Loomia and its tray icon stay active in the background. "
                   "Choose Quit to exit the app completely."));

        page.model.showMenuBar.set(false);
        settle();
        // With the tray icon hidden, the caption goes, even though a tray exists.
        QVERIFY(!page.shows(card.backgroundCaption()));

        // Without a tray, closing quits whatever the setting says.
        page.model.showMenuBar.set(true);
        // A tray that is no longer available hides the caption even though showMenuBar stays true.
        card.setTrayAvailability([] { return false; });
        settle();
        QVERIFY(!page.shows(card.backgroundCaption()));
    }

    void theArchiveNameFieldShowsTheSuggestionAndWritesTheName() {
        Page page;
        ArchiveModel& model = page.model;
        RoundedTextField& name = *page.destination().nameField();
        QVERIFY(page.shows(&name));
        QVERIFY(page.shows(page.destination().headline()));
        QCOMPARE(name.accessibleName(), u("Archivname"));
        QCOMPARE(name.text(), QString());
        // With no files the placeholder is the generic name.
        QCOMPARE(name.placeholderText(), u("Archiv"));

        model.files.set({"/home/ana/Bericht.final.pdf"});
        settle();
        // One file suggests its name without the last extension: "Bericht.final.pdf" becomes
        // "Bericht.final".
        QCOMPARE(name.placeholderText(), u("Bericht.final"));
        model.files.set({"/home/ana/a.txt", "/home/ana/b.txt"});
        model.language.set("en");
        settle();
        // Two files fall back to the generic name, now in English.
        QCOMPARE(name.placeholderText(), u("Archive"));
        QCOMPARE(name.accessibleName(), u("Archive name"));

        name.setFocus();
        QTest::keyClicks(&name, "Sicherung");
        // Typing writes the model at once, before any settle.
        QCOMPARE(model.archiveName.get(), std::string("Sicherung"));
        settle();
        QCOMPARE(name.text(), u("Sicherung"));
        // The refresh after typing leaves the text and the cursor at its end, position 9 (the
        // length of "Sicherung"), rather than resetting them.
        QCOMPARE(name.cursorPosition(), 9);

        // Clearing the name in the model empties the field on the next refresh.
        model.archiveName.set("");
        settle();
        QCOMPARE(name.text(), QString());
    }

    void theExtensionLineFollowsTheFormatAtOnce() {
        Page page;
        QLabel& line = *page.destination().extensionLine();
        // The default format is RAR, the first format in the list.
        QCOMPARE(line.text(), u("Dateiendung: .rar · Vorhandene Namen erhalten eine fortlaufende Nummer."));
        page.pickFormat(ArchiveFormat::zip);
        QCOMPARE(page.model.format.get(), ArchiveFormat::zip);
        QCOMPARE(line.text(), u("Dateiendung: .zip · Vorhandene Namen erhalten eine fortlaufende Nummer."));
        page.model.language.set("en");
        page.pickFormat(ArchiveFormat::zstd);
        // The extension line shows the format's full extension, including for compressors that
        // wrap TAR.
        QCOMPARE(line.text(), u("File extension: .tar.zst · Existing names receive a sequential number."));
    }

    void theFormatPickerOffersTheFifteenFormatsInOrder() {
        Page page;
        FormatCard& card = page.format();
        QCOMPARE(card.formatPicker()->title(), u("Archivformat"));
        QCOMPARE(labels(*card.formatPicker()),
                 (QStringList{"RAR", "7Z", "ZIP", "TAR", "GZIP", "BZIP2", "XZ", "LZIP", "DMG", "ISO",
                              "BROTLI", "ZSTD", "LRZIP", "AAR", "WIM"}));
        // RAR, the first format, is selected by default.
        QCOMPARE(card.formatPicker()->control()->selectedIndex(), 0);
        QCOMPARE(card.note()->text(), u("Unterstützt Passwortschutz und geteilte Archive."));

        // A change from elsewhere shows at once, and so does the note.
        page.model.format.set(ArchiveFormat::gzip);
        page.model.language.set("en");
        settle();
        // GZIP is the fifth label, so index 4.
        QCOMPARE(card.formatPicker()->control()->selectedIndex(), 4);
        QCOMPARE(card.formatPicker()->title(), u("Archive format"));
        QCOMPARE(card.note()->text(),
                 u("Files and folders are bundled into TAR, then compressed (.tar.gz)."));
    }

    void theSplitCaptionAndCustomSizeFollowThePreset_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("customSize");
        QTest::addColumn<bool>("single");
        // Only "no split" gives the single-file caption, and only the custom preset shows the size
        // row, field and unit picker.
        QTest::newRow("no split") << u("Nicht teilen") << false << true;
        QTest::newRow("100 MB") << u("100 MB") << false << false;
        QTest::newRow("500 MB") << u("500 MB") << false << false;
        QTest::newRow("1 GB") << u("1 GB") << false << false;
        QTest::newRow("2 GB") << u("2 GB") << false << false;
        QTest::newRow("custom") << u("Eigene Größe") << true << false;
    }
    void theSplitCaptionAndCustomSizeFollowThePreset() {
        QFETCH(QString, preset);
        QFETCH(bool, customSize);
        QFETCH(bool, single);
        Page page;
        FormatCard& card = page.format();
        // The preset's position in the model's split list, which the picker's options follow.
        const auto index =
            std::find(ArchiveModel::splits.begin(), ArchiveModel::splits.end(), preset.toStdString()) -
            ArchiveModel::splits.begin();
        // Start from another preset, so the pick is what changes the card.
        page.model.split.set(customSize ? "Nicht teilen" : "Eigene Größe");
        settle();
        // Emitting activated mimics a user's pick, so this checks that the picker writes the
        // model.
        Q_EMIT card.splitPicker()->control()->activated(static_cast<int>(index));
        settle();
        QCOMPARE(page.model.split.get(), preset.toStdString());
        QCOMPARE(page.shows(card.customSizeRow()), customSize);
        QCOMPARE(page.shows(card.customSizeField()), customSize);
        QCOMPARE(page.shows(card.unitPicker()), customSize);
        QCOMPARE(card.splitCaption()->text(),
                 single
                     ? u("Alles in einer Archivdatei speichern.")
                     : u("Erstellt mehrere Teile. Zum Entpacken alle Teile im selben Ordner ablegen und den "
                         "ersten auswählen."));
    }

    void theCustomSizeAndUnitAreBound() {
        Page page;
        page.model.split.set("Eigene Größe");
        page.model.language.set("en");
        settle();
        FormatCard& card = page.format();
        QCOMPARE(labels(*card.splitPicker()),
                 (QStringList{"Do not split", "100 MB", "500 MB", "1 GB", "2 GB", "Custom size"}));
        QCOMPARE(card.splitPicker()->title(), u("Volume size"));
        QCOMPARE(card.splitHeadline()->text(), u("Split archive"));
        QCOMPARE(card.splitHeadline()->symbol(), u("square.split.2x2"));
        QCOMPARE(card.splitCaption()->text(),
                 u("Creates multiple volumes. To extract, keep all volumes in the "
                   "same folder and select the first one."));

        RoundedTextField& size = *card.customSizeField();
        // The field shows the custom size already stored in the model.
        QCOMPARE(size.text(), u("200"));
        QCOMPARE(size.accessibleName(), u("Size"));
        size.selectAll();
        QTest::keyClicks(&size, "750");
        QCOMPARE(page.model.customSize.get(), std::string("750"));

        auto& unit = *card.unitPicker();
        QVERIFY(!unit.titleLabel());
        QCOMPARE(unit.title(), u("Unit"));
        QCOMPARE(unit.control()->accessibleName(), u("Unit"));
        // The unit picker has no title label of its own, a fixed width, and a minimum control
        // width.
        QCOMPARE(unit.minimumControlWidth(), 62.0);
        QCOMPARE(unit.width(), 90);
        // Its button ends where the other pickers' buttons end.
        const auto right = [&card](const OrangeMenuPickerBase& picker) {
            return picker.control()->mapTo(&card, QPoint(picker.control()->width(), 0)).x();
        };
        QCOMPARE(right(unit), right(*card.splitPicker()));
        QCOMPARE(right(unit), right(*card.formatPicker()));
        QCOMPARE(labels(unit), (QStringList{"MB", "GB"}));
        // Picking the second unit writes "GB" and selects it.
        Q_EMIT unit.control()->activated(1);
        settle();
        QCOMPARE(page.model.unit.get(), std::string("GB"));
        QCOMPARE(unit.control()->selectedIndex(), 1);

        // Leaving the custom size keeps what was typed.
        page.model.split.set("1 GB");
        settle();
        // The row hides, but the typed size survives in the model.
        QVERIFY(!page.shows(card.customSizeRow()));
        QCOMPARE(page.model.customSize.get(), std::string("750"));
    }

    void compressionOffersThreeLevels() {
        Page page;
        FormatCard& card = page.format();
        QCOMPARE(card.compressionPicker()->title(), u("Kompression"));
        QCOMPARE(labels(*card.compressionPicker()), (QStringList{"Schnell", "Ausgewogen", "Maximal"}));
        QCOMPARE(card.compressionPicker()->control()->selectedIndex(), 1);
        // Picking the third level stores 5 in the model.
        Q_EMIT card.compressionPicker()->control()->activated(2);
        settle();
        QCOMPARE(page.model.compression.get(), std::int64_t(5));
        page.model.language.set("en");
        page.model.compression.set(1);
        settle();
        QCOMPARE(labels(*card.compressionPicker()), (QStringList{"Fast", "Balanced", "Maximum"}));
        // Setting 1 in the model selects the first level, and the labels follow the language.
        QCOMPARE(card.compressionPicker()->control()->selectedIndex(), 0);
    }

    void tarLeavesTwoDividersAndGzipOnlyTheCompression() {
        Page page;
        FormatCard& card = page.format();
        QCOMPARE(shownInOrder(card),
                 (QList<QWidget*>{card.formatPicker(), card.note(), card.firstDivider(), card.splitHeadline(),
                                  card.splitPicker(), card.splitCaption(), card.secondDivider(),
                                  card.compressionPicker()}));

        // TAR can neither split nor compress, so the split section and compression disappear,
        // while both dividers stay.
        page.pickFormat(ArchiveFormat::tar);
        QCOMPARE(shownInOrder(card), (QList<QWidget*>{card.formatPicker(), card.note(), card.firstDivider(),
                                                      card.secondDivider()}));
        QCOMPARE(card.note()->text(), u("Ohne Passwortschutz und Aufteilung in diesem Format."));
        // Both dividers show, one right under the other.
        QVERIFY(card.secondDivider()->y() > card.firstDivider()->y());
        // The second divider sits directly below the first, with nothing hidden between them
        // taking up space.
        QCOMPARE(card.secondDivider()->y() - card.firstDivider()->y(), 1 + 16);

        // GZIP adds compression back but still cannot split.
        page.pickFormat(ArchiveFormat::gzip);
        QCOMPARE(shownInOrder(card), (QList<QWidget*>{card.formatPicker(), card.note(), card.firstDivider(),
                                                      card.secondDivider(), card.compressionPicker()}));

        // The split choice survives a format that cannot split.
        page.model.split.set("Eigene Größe");
        // DMG cannot split, so the custom size row is hidden.
        page.pickFormat(ArchiveFormat::dmg);
        QVERIFY(!page.shows(card.customSizeRow()));
        // After switching to 7Z, the stored custom preset and its row come back, because the
        // unsplittable format never reset it.
        page.pickFormat(ArchiveFormat::seven);
        QCOMPARE(page.model.split.get(), std::string("Eigene Größe"));
        QVERIFY(page.shows(card.customSizeRow()));
    }

    void theCardsKeepTheirFrame() {
        Page page;
        for (WorkCard* card :
             std::initializer_list<WorkCard*>{&page.destination(), &page.format(), &page.completion()}) {
            QCOMPARE(card->cornerRadius(), 22.0);
            QCOMPARE(card->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
            // Each card's width is tied to the viewport's width, so cards stretch and shrink with
            // the page.
            QCOMPARE(card->width(), page.area.viewport()->width() - 40);
        }
        // The format card's spacing differs from the other two cards.
        QCOMPARE(static_cast<QBoxLayout*>(page.destination().layout())->spacing(), 12);
        QCOMPARE(static_cast<QBoxLayout*>(page.format().layout())->spacing(), 16);
        QCOMPARE(static_cast<QBoxLayout*>(page.completion().layout())->spacing(), 12);
    }

    void thePasswordFieldIsMaskedAndBound() {
        Page page;
        PasswordField& field = *page.area.passwordField();
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        QCOMPARE(field.placeholderText(), u("Passwort (optional)"));
        QCOMPARE(field.accessibleName(), u("Passwort (optional)"));
        // Typing writes the password into the model on every key.
        QTest::keyClicks(&field, "geheim");
        QCOMPARE(page.model.password.get(), std::string("geheim"));
        page.model.password.set("");
        page.model.language.set("en");
        settle();
        // Clearing the model's password empties the field, and the placeholder follows the
        // language.
        QCOMPARE(field.text(), QString());
        QCOMPARE(field.placeholderText(), u("Password (optional)"));
    }

    void aRunningJobMakesEveryControlInactive() {
        Page page;
        ArchiveModel& model = page.model;
        // The custom split and a destination make the size field and path parts visible, so they
        // are counted too.
        model.split.set("Eigene Größe");
        model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
        model.busy.set(true);
        settle();
        const QList<QWidget*> sections{&page.destination(), &page.format(), &page.completion(),
                                       page.area.passwordField()};
        int controls = 0;
        for (QWidget* section : sections) {
            // The section itself is added so a section that is itself a control, like the password
            // field, is counted as well.
            QList<QWidget*> inside = section->findChildren<QWidget*>();
            inside.push_back(section);
            for (QWidget* widget : inside) {
                if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)) {
                    ++controls;
                    QVERIFY2(!widget->isEnabled(), qPrintable(widget->metaObject()->className()));
                }
            }
        }
        // Choose button, name field, four pickers, size field, four boxes, password.
        QCOMPARE(controls, 1 + 1 + 4 + 1 + 4 + 1);

        // A click on an inactive control changes nothing.
        QTest::mouseClick(page.completion().checkBox(0), Qt::LeftButton);
        page.destination().chooseButton()->click();
        settle();
        QVERIFY(!model.trashAfterPacking.get());
        QCOMPARE(page.preview.openPanels(), 0);

        model.busy.set(false);
        settle();
        for (QWidget* section : sections) {
            QVERIFY(section->isEnabled());
        }
        // The box itself, not just its section, is enabled again.
        QVERIFY(page.completion().checkBox(3)->isEnabled());
    }

    void listAndTestShowOnlyThePasswordField() {
        // A fresh page per mode. Neither listing nor testing uses the cards, but both may need a
        // password.
        for (const Mode mode : {Mode::list, Mode::test}) {
            Page page;
            page.model.mode.set(mode);
            settle();
            QVERIFY(!page.shows(&page.destination()));
            QVERIFY(!page.shows(&page.format()));
            QVERIFY(!page.shows(&page.completion()));
            QVERIFY(page.shows(page.area.passwordField()));
        }
    }
};

// Generates main(), which runs every slot above as a test, including each data row.
QTEST_MAIN(OptionCardsTest)
#include "OptionCardsTest.moc"
