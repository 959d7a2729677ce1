// The compact window's three buttons: only close works, and it goes through
// the window's own close path.
#include "ui/window/CompactWindowControls.h"

#include <QCloseEvent>
#include <QTest>

using namespace loomia;

namespace {

// A window that counts close requests and may refuse them, as the compact
// window does while a job runs.
class CountingWindow final : public QWidget {
public:
    int closeRequests = 0;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (refuse) {
            event->ignore();
        } else {
            event->accept();
        }
    }
};

} // namespace

class CompactWindowControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutOfTheButtons() {
        CompactWindowControls controls;
        QCOMPARE(controls.size(), QSize(58, 14));
        QCOMPARE(controls.closeButton()->pos(), QPoint(0, 0));
        QCOMPARE(controls.minimiseButton()->pos(), QPoint(20, 0));
        QCOMPARE(controls.zoomButton()->pos(), QPoint(40, 0));
        QVERIFY(controls.closeButton()->isEnabled());
        QVERIFY(!controls.minimiseButton()->isEnabled());
        QVERIFY(!controls.zoomButton()->isEnabled());
    }

    void closeAsksTheWindowWhichMayRefuse() {
        CountingWindow window;
        window.resize(325, 200);
        auto* controls = new CompactWindowControls(&window);
        controls->move(9, 9);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.refuse = true; // a job runs: closing cancels it, the window stays
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(9 + 7, 9 + 7));
        QCOMPARE(window.closeRequests, 1);
        QVERIFY(window.isVisible());

        window.refuse = false;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(9 + 7, 9 + 7));
        QCOMPARE(window.closeRequests, 2);
        QVERIFY(!window.isVisible());
    }

    void minimiseAndZoomDoNothing() {
        CountingWindow window;
        window.resize(325, 200);
        auto* controls = new CompactWindowControls(&window);
        controls->move(9, 9);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const int x : {20, 40}) {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(9 + x + 7, 9 + 7));
        }
        QCOMPARE(window.closeRequests, 0);
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    }
};

QTEST_MAIN(CompactWindowControlsTest)
#include "CompactWindowControlsTest.moc"
