// The about page, its update card and the licences sheet in the main window.
#include "ui/about/InfoView.h"

#include "PreviewModel.h"
#include "model/OrbVersion.h"
#include "support/Pixels.h"
#include "ui/about/OrbUpdateCard.h"
#include "ui/components/SheetOverlay.h"
#include "ui/licenses/LicensesView.h"
#include "ui/main/ContentView.h"
#include "updates/AppUpdates.h"
#include "updates/HeadlessUpdateDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

using namespace loomia;

namespace {

// Builds an AppUpdates on the preview's settings whose driver factory makes a HeadlessUpdateDriver
// each time it is called; the tests set its canCheck value by hand.
std::unique_ptr<AppUpdates> idleUpdates(SettingsStore& settings) {
    return std::make_unique<AppUpdates>(AppUpdates::Environment{
        &settings, [](SettingsStore&) { return std::make_unique<HeadlessUpdateDriver>(); }, std::nullopt});
}

// Gathers the text of every label and button below root at any depth, since findChildren searches
// recursively by default.
QStringList texts(const QWidget& root) {
    QStringList shown;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        shown << label->text();
    }
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        shown << button->text();
    }
    return shown;
}

// True when any entry contains part as a substring, not only when one equals it.
bool anyContains(const QStringList& list, const QString& part) {
    return std::any_of(list.begin(), list.end(), [&](const QString& text) { return text.contains(part); });
}

} // namespace

class AboutViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkButtonWaitsForTheUpdater() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        // A German card, so the expected texts below are German.
        OrbUpdateCard card("de", *updates);
        // Before the first report the updater cannot check.
        QVERIFY(!card.checkButton()->isEnabled());
        QVERIFY(card.versionLine()->text().startsWith(QStringLiteral("Installiert: Version ")));
        QVERIFY(card.versionLine()->text().contains(QStringLiteral(" · Build ")));
        // The updater's own first value (false) arrives through the event loop.
        QCoreApplication::processEvents();
        QVERIFY(!card.checkButton()->isEnabled());
        updates->canCheck.set(true);
        // QTRY_VERIFY keeps processing events until the button follows canCheck or the timeout
        // passes, because the change reaches the card through the event loop.
        QTRY_VERIFY(card.checkButton()->isEnabled());
        QTest::mouseClick(card.checkButton(),
                          Qt::LeftButton); // an updater that never started: nothing happens
        // Turning canCheck off again disables the button, so it follows the value both ways.
        updates->canCheck.set(false);
        QTRY_VERIFY(!card.checkButton()->isEnabled());
    }

    void automaticChecksFollowTheBox() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        OrbUpdateCard card("en", *updates);
        QCOMPARE(card.automaticChecks()->text(), QStringLiteral("Automatically check for updates"));
        QCOMPARE(card.checkButton()->text(), QStringLiteral("Check for Updates…"));
        // Whatever the stored setting was, one click must invert it, so the test works from either
        // starting value.
        const bool before = updates->automaticChecks();
        card.automaticChecks()->click();
        QCOMPARE(updates->automaticChecks(), !before);
        // The box's checked state follows the setting only once events have run, hence the wait.
        QTRY_COMPARE(card.automaticChecks()->isChecked(), !before);
    }

    void buttonsOnlySetTheFlags() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        const std::shared_ptr<ArchiveModel>& model = preview.model();
        InfoView view(model, updates.get());
        QTest::mouseClick(view.formatsButton(), Qt::LeftButton);
        QVERIFY(model->showFormats.get());
        QVERIFY(!model->showLicenses.get());
        // Cleared by hand before the second click, so a showFormats still set afterwards would
        // have come from the licences button.
        model->showFormats.set(false);
        QTest::mouseClick(view.licensesButton(), Qt::LeftButton);
        QVERIFY(model->showLicenses.get());
        QVERIFY(!model->showFormats.get());
        QVERIFY(!model->showInfo.get());
    }

    void languageSwitchRebuildsThePage() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        InfoView view(preview.model(), updates.get());
        // The page starts in German; setting the model's language to en rebuilds it, which the
        // waiting check below observes.
        QVERIFY(anyContains(texts(view), QStringLiteral("Über Loomia")));
        QVERIFY(anyContains(texts(view), QStringLiteral("Installiert: Version ")));
        preview.model()->language.set("en");
        QTRY_VERIFY(anyContains(texts(view), QStringLiteral("About Loomia")));
        const QStringList english = texts(view);
        QVERIFY(anyContains(english, QStringLiteral("Installed: version ")));
        QVERIFY(anyContains(english, QStringLiteral("New in version ")));
        QVERIFY(anyContains(english, QStringLiteral("Developed by Vantly")));
        QVERIFY(anyContains(english, QStringLiteral("Copyright © 2026 Vantly")));
        QVERIFY(!anyContains(english, QStringLiteral("Über Loomia")));
    }

    // A wrapped text gets the height it needs at the width it is given, in
    // cards and on the page, so no line is cut.
    void wrappedTextsGetTheirWholeHeight() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        InfoView view(preview.model(), updates.get());
        // At 566 pixels wide several texts wrap; heightForWidth gives the height each one needs at
        // its current width.
        view.resize(566, 560);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int wrapped = 0;
        for (const QLabel* text : view.findChildren<QLabel*>()) {
            if (text->wordWrap() && text->isVisible()) {
                ++wrapped;
                QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(text->text()));
            }
        }
        // More than five wrapped labels are required, so the loop cannot pass by checking almost
        // nothing.
        QVERIFY(wrapped > 5);
    }

    void columnStaysAtTheLeadingEdge() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        InfoView view(preview.model(), updates.get());
        view.resize(1200, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // At 1200 pixels the column keeps a width of 760 and sits at x 0; at 600 it shrinks to the
        // viewport's width.
        QCOMPARE(view.contentColumn()->width(), 760);
        QCOMPARE(view.contentColumn()->x(), 0);
        view.resize(600, 700);
        QTRY_COMPARE(view.contentColumn()->width(), view.viewport()->width());
    }

    // The page ends with its buttons and the spacer under them, and the
    // brand texts keep their spacing of 8 beside the taller icon.
    void thePageIsAsTallAsItsContent() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        InfoView view(preview.model(), updates.get());
        view.resize(566, 560);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* page = view.widget();
        const QRect buttons(view.licensesButton()->mapTo(page, QPoint()), view.licensesButton()->size());
        // QRect::bottom is the last row inside the rectangle, hence the + 1; the page then ends 20
        // + 36 pixels below the buttons.
        QCOMPARE(page->height(), buttons.bottom() + 1 + 20 + 36);
        // The scroll range equals the page's overflow, so scrolling to the end shows exactly its
        // last row.
        QCOMPARE(view.verticalScrollBar()->maximum(), page->height() - view.viewport()->height());

        // Each text as tall as its line, 8 apart.
        QList<QRect> brand;
        // The three brand texts in order: the name, the current version and the German tagline,
        // each looked up by exact text.
        for (const QString& text :
             {QStringLiteral("Loomia"),
              QStringLiteral("Version ") + QString::fromStdString(OrbVersion::current()),
              QStringLiteral("Deine Dateien. Sicher verpackt.")}) {
            const auto labels = view.findChildren<QLabel*>();
            const auto found = std::find_if(labels.begin(), labels.end(),
                                            [&text](const QLabel* label) { return label->text() == text; });
            QVERIFY2(found != labels.end(), qPrintable(text));
            // Each label is exactly as tall as its size hint, so the gaps measured below are
            // spacing, not extra label height.
            QCOMPARE((*found)->height(), (*found)->sizeHint().height());
            brand << QRect((*found)->mapTo(page, QPoint()), (*found)->size());
        }
        // The gap is the next top minus the previous bottom minus 1, as bottom is inclusive: a
        // bottom at 40 and a top at 49 give 8.
        QCOMPARE(brand[1].top() - brand[0].bottom() - 1, 8);
        QCOMPARE(brand[2].top() - brand[1].bottom() - 1, 8);
    }

    // The update card's box is the window's tinted check box: gold when on.
    void theAutomaticChecksBoxIsTinted() {
        PreviewModel preview;
        const auto updates = idleUpdates(preview.settings());
        OrbUpdateCard card("de", *updates);
        QCheckBox* box = card.automaticChecks();
        box->setChecked(true);
        box->resize(box->sizeHint());
        const QImage checked = test::renderWidget(*box);
        // Passes when at least one pixel in the leftmost 20 columns looks gold, that is, when not
        // all of them are non-gold.
        QVERIFY(!test::allPixels(checked, QRect(0, 0, 20, checked.height()),
                                 [](const QColor& color) { return !test::looksGold(color); }));
    }

    // Scrolled to the end, the about page's bar stays inside the main pane's
    // rounded corner.
    void theScrollBarStopsShortOfTheRoundedCorner() {
        PreviewModel preview;
        const std::shared_ptr<ArchiveModel>& model = preview.model();
        // The info flag is set before the content view is built, so the about page is shown from
        // the start.
        model->showInfo.set(true);
        ContentView content(model);
        content.resize(760, 560);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        QCoreApplication::processEvents();
        QAbstractScrollArea* page = content.infoView();
        QVERIFY(page);
        QScrollBar* bar = page->verticalScrollBar();
        // Waits until the layout has made the page taller than the viewport, so there is a range
        // whose end the bar can be moved to.
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // A slider option filled from the bar's current state at its maximum lets the style report
        // where it draws the handle.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect shown(bar->mapTo(&content, handle.topLeft()), handle.size());
        const QPainterPath panes = content.paneShape();
        for (const QPoint corner :
             {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()}) {
            // Each corner is tested at its pixel's centre, 0.5 in from the integer point, against
            // the panes' shape in content coordinates.
            QVERIFY2(panes.contains(QPointF(corner) + QPointF(0.5, 0.5)),
                     qPrintable(QStringLiteral("the handle's corner %1,%2 lies outside the pane")
                                    .arg(corner.x())
                                    .arg(corner.y())));
        }
    }

    // The licences list scrolls on the sheet's own glass: where no card or
    // text lies, the list shows exactly what the sheet shows beside it.
    void theLicencesListLiesOnTheSheet() {
        PreviewModel preview;
        LicensesView sheet(preview.model(), QString());
        // Rendered without being shown, at the size the sheet has over the window.
        sheet.resize(720, 680);
        const QImage drawn = test::renderWidget(sheet);
        auto* list = sheet.findChild<QScrollArea*>();
        QVERIFY(list);
        // The list's top-left corner, before its first heading, against the
        // sheet's padding just left of it.
        const QPoint inList = list->mapTo(&sheet, QPoint(2, 2));
        // 12 pixels left of the list's point lies in the sheet's padding; equal colours mean the
        // list paints no background of its own there.
        const QPoint beside = inList - QPoint(12, 0);
        QCOMPARE(drawn.pixelColor(inList), drawn.pixelColor(beside));
    }

    void licencesSheetOverTheWindow() {
        PreviewModel preview;
        const std::shared_ptr<ArchiveModel>& model = preview.model();
        ContentView content(model);
        content.resize(1000, 760);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        SheetOverlay* overlay = content.sheetOverlay();
        QVERIFY(!overlay->isVisible());
        model->showLicenses.set(true);
        QTRY_VERIFY(overlay->isVisible());
        // The overlay covers the whole content view while the sheet keeps its fixed 720 by 680
        // size.
        QCOMPARE(overlay->geometry(), content.rect());
        auto* sheet = qobject_cast<LicensesView*>(overlay->sheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(720, 680));
        // Escape closes it and resets the flag.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay, Qt::Key_Escape);
        QTRY_VERIFY(!model->showLicenses.get());
        QTRY_VERIFY(!overlay->isVisible());
        // So does its button.
        model->showLicenses.set(true);
        // Waits for the sheet to be there again before its button is clicked.
        QTRY_VERIFY(overlay->sheet());
        QTest::mouseClick(qobject_cast<LicensesView*>(overlay->sheet())->finishedButton(), Qt::LeftButton);
        QTRY_VERIFY(!model->showLicenses.get());
        QTRY_VERIFY(!overlay->isVisible());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AboutViewTest)
#include "AboutViewTest.moc"
