// The compact window's three buttons: only close works, and it goes through
// the window's own close path.
#include "ui/window/CompactWindowControls.h"
#include "support/Pixels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>

using namespace loomia;

namespace {

// A window that counts close requests and may refuse them, as the compact
// window does while a job runs.
class CountingWindow final : public QWidget {
public:
    // Counts every closeEvent, whether it was accepted or ignored, so a refused close still shows
    // up as one request.
    int closeRequests = 0;
    // While true, closeEvent ignores the event and the window stays shown, as a window with a
    // running job would.
    bool refuse = false;

protected:
    // The count goes up before the accept or ignore choice, so both outcomes add exactly one.
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (refuse) {
            event->ignore();
        } else {
            event->accept();
        }
    }
};

// A style whose title-bar icons are solid squares, 12 across.
class SquareTitleBarStyle final : public QProxyStyle {
public:
    // Wraps Fusion, so every icon other than the three replaced below comes from Fusion unchanged.
    SquareTitleBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the close, minimise and maximise icons become opaque black squares, which gives the
        // test a known solid area to sample at any scale.
        if (icon == SP_TitleBarCloseButton || icon == SP_TitleBarMinButton || icon == SP_TitleBarMaxButton) {
            QPixmap square(12, 12);
            square.fill(Qt::black);
            return QIcon(square);
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

class CompactWindowControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks geometry and enablement on a widget that is never shown: 58 by 14 overall, buttons 20
    // apart starting at x 0, and only close enabled.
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

    // The buttons are the running style's title-bar buttons in the window's
    // light foreground, not coloured circles; the disabled ones are fainter.
    void buttonsAreDrawnInTheRunningStyle() {
        // Installed before the controls are made so they take their icons from it; Fusion is set
        // again at the end so later tests get the usual style.
        QApplication::setStyle(new SquareTitleBarStyle);
        CompactWindowControls controls;
        for (const qreal scale : {1.0, 2.0}) {
            const QImage shown = test::renderWidget(controls, scale);
            // glyph reads 2 logical pixels right of and below a button's left edge, scaled to
            // device pixels: at scale 2 the close button is read at (4, 4) and the zoom button at
            // (84, 4).
            const auto glyph = [&](int x) { return shown.pixelColor(int((x + 2) * scale), int(2 * scale)); };
            for (const int x : {0, 20, 40}) {
                QVERIFY(glyph(x).alpha() > 0);
                // The icon is black, yet the sampled pixel must be near white: the controls draw
                // the glyph in a light foreground rather than in the icon's own colours.
                QVERIFY(glyph(x).red() > 200 && glyph(x).green() > 200 && glyph(x).blue() > 200);
            }
            // The enabled close glyph must be more than twice as opaque as the disabled minimise
            // glyph.
            QVERIFY(glyph(0).alpha() > 2 * glyph(20).alpha());
            QCOMPARE(glyph(20), glyph(40));
            // Every pixel must be either fully transparent or almost grey (saturation under 0.1),
            // so nothing coloured is drawn anywhere.
            QVERIFY(test::allPixels(shown, shown.rect(), [](const QColor& color) {
                return color.alpha() == 0 || color.hsvSaturationF() < 0.1f;
            }));
        }
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    void closeAsksTheWindowWhichMayRefuse() {
        CountingWindow window;
        window.resize(325, 200);
        // The window owns the controls; at (9, 9), a click at (16, 16) lands 7 pixels into the
        // close button, halfway down its 14-pixel row.
        auto* controls = new CompactWindowControls(&window);
        controls->move(9, 9);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.refuse = true; // a job runs: closing cancels it, the window stays
        // The click is sent to the window handle in window coordinates, so Qt's own hit testing
        // routes it down to the close button.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(9 + 7, 9 + 7));
        QCOMPARE(window.closeRequests, 1);
        // The window is still visible, so the button asked through closeEvent and respected the
        // refusal instead of hiding the window itself.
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
            // Adding 7 to x 20 and x 40 puts each click inside the minimise button and the zoom
            // button.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(9 + x + 7, 9 + 7));
        }
        QCOMPARE(window.closeRequests, 0);
        QVERIFY(window.isVisible());
        // No close request, and neither the minimised nor the maximised state was set by the
        // clicks on the disabled buttons.
        QVERIFY(!(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    }
};

QTEST_MAIN(CompactWindowControlsTest)
#include "CompactWindowControlsTest.moc"
