// The main window as the desktop shows it: what lies in front of what when
// a sheet is open, and its window buttons.
#include "app/MainWindow.h"
#include "PreviewModel.h"
#include "support/Pixels.h"
#include "support/Settle.h"
#include "ui/components/SheetOverlay.h"
#include "ui/main/ContentView.h"
#include "ui/window/CompactWindowControls.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace loomia;

namespace {

using test::settle;

// The window drawn into an image with `hidden` hidden for the moment.
QImage renderWithout(MainWindow& window, const QList<QWidget*>& hidden) {
    for (QWidget* widget : hidden) {
        widget->hide();
    }
    QImage image = test::renderWidget(window);
    for (QWidget* widget : hidden) {
        widget->show();
    }
    return image;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetsCoverTheOutlineAndTheWindowButtons_data() {
        QTest::addColumn<bool>("licences");
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("formats") << false << false;
        QTest::newRow("licences") << true << false;
        // The sheet was asked for before the window was made.
        QTest::newRow("licences open at start") << true << true;
    }
    void sheetsCoverTheOutlineAndTheWindowButtons() {
        QFETCH(bool, licences);
        QFETCH(bool, openFirst);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.showInfo.set(true);
        Published<bool>& flag = licences ? model.showLicenses : model.showFormats;
        flag.set(openFirst);
        MainWindow window(preview.model());
        window.resize(800, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        flag.set(true);
        settle();
        ContentView& content = *window.content();
        SheetOverlay* overlay = licences ? content.sheetOverlay() : content.formatsOverlay();
        QVERIFY(overlay->isVisible());
        const QRect sheet = overlay->sheet()->geometry();

        // Whatever the outline and the buttons paint, the sheet looks the same.
        QList<QWidget*> inFront;
        for (auto* button : window.findChildren<WindowControlButton*>()) {
            inFront << button;
        }
        inFront << window.findChild<QWidget*>(QStringLiteral("paneContour"));
        QCOMPARE(inFront.size(), 4);
        // (The sheet's rounded corners are left out.)
        const QImage shown = test::renderWidget(window);
        const QImage without = renderWithout(window, inFront);
        for (const QRect& area : {sheet.adjusted(28, 0, -28, 0), sheet.adjusted(0, 28, 0, -28)}) {
            QCOMPARE(shown.copy(area), without.copy(area));
        }

        // The dimming stays inside the panes: the transparent corner and the
        // gap between the panes above the sheet stay clear.
        QVERIFY(test::transparent(shown.pixelColor(1, 1)));
        QVERIFY(test::transparent(shown.pixelColor(192, sheet.top() / 2)));
        QVERIFY(!test::transparent(shown.pixelColor(100, sheet.top() / 2)));
        QVERIFY(!test::transparent(shown.pixelColor(400, sheet.top() / 2)));
    }

    // Named for screen readers in the interface language; all three work.
    void theWindowButtonsAreNamedAndWork() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        MainWindow window(preview.model());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto names = [&window] {
            QStringList shown;
            for (auto* button : window.findChildren<WindowControlButton*>()) {
                shown << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            }
            return shown;
        };
        QCOMPARE(names(), (QStringList{"Schließen", "Minimieren", "Maximieren"}));
        model.language.set("en");
        settle();
        QCOMPARE(names(), (QStringList{"Close", "Minimize", "Maximize"}));

        const auto button = [&window](WindowControlButton::Kind kind) {
            for (auto* found : window.findChildren<WindowControlButton*>()) {
                if (found->kind() == kind) {
                    return found;
                }
            }
            return static_cast<WindowControlButton*>(nullptr);
        };
        button(WindowControlButton::Kind::zoom)->click();
        QTRY_VERIFY(window.isMaximized());
        button(WindowControlButton::Kind::zoom)->click();
        QTRY_VERIFY(!window.isMaximized());
        button(WindowControlButton::Kind::minimise)->click();
        QTRY_VERIFY(window.isMinimized());
        window.showNormal();
        QSignalSpy closing(&window, &MainWindow::closeRequested);
        button(WindowControlButton::Kind::close)->click();
        QCOMPARE(closing.count(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
