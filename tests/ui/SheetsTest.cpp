// The main window's sheets hold the keyboard while they show.
#include "PreviewModel.h"
#include "support/Settle.h"
#include "ui/components/SheetOverlay.h"
#include "ui/main/ContentView.h"
#include "ui/main/Sidebar.h"
#include "ui/main/SidebarEntry.h"

#include <QApplication>
#include <QTest>

using namespace loomia;

class SheetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theKeyboardStaysInTheSheet_data() {
        QTest::addColumn<bool>("licences");
        QTest::newRow("formats") << false;
        QTest::newRow("licences") << true;
    }
    void theKeyboardStaysInTheSheet() {
        QFETCH(bool, licences);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.showInfo.set(true);
        ContentView view(preview.model());
        view.resize(800, 620);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        Published<bool>& flag = licences ? model.showLicenses : model.showFormats;
        flag.set(true);
        test::settle();
        QWidget* sheet = (licences ? view.sheetOverlay() : view.formatsOverlay())->sheet();
        const auto focusInSheet = [&sheet] { return sheet->isAncestorOf(QApplication::focusWidget()); };
        QVERIFY(focusInSheet());

        // Tab and Shift+Tab go round the sheet's controls, never behind it.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int press = 0; press < 30; ++press) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QVERIFY2(focusInSheet(), qPrintable(QApplication::focusWidget()->metaObject()->className()));
            }
        }

        // Focus put behind the sheet is taken back, so keys reach the sheet:
        // Escape closes it, Space does not switch the mode behind it.
        SidebarEntry* extract = view.sidebar()->modeEntry(1);
        extract->setFocus(Qt::MouseFocusReason);
        QVERIFY(focusInSheet());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!flag.get());
        QVERIFY(model.showInfo.get());

        flag.set(true);
        test::settle();
        sheet = (licences ? view.sheetOverlay() : view.formatsOverlay())->sheet();
        extract->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(model.mode.get(), Mode::pack);
    }
};

QTEST_MAIN(SheetsTest)
#include "SheetsTest.moc"
