// Cards, backdrop, badge and buttons as drawn and as clicked.
#include "support/Pixels.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/GlassBackdrop.h"
#include "ui/components/GlassCard.h"
#include "ui/components/ModeBadge.h"
#include "ui/components/WorkCard.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/UiEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace loomia;
using namespace loomia::test;

namespace {

// The three card variants the data rows pick from.
enum class CardKind { glass, glassWithoutContour, work };

std::unique_ptr<QWidget> makeCard(CardKind kind, QWidget* parent) {
    switch (kind) {
    case CardKind::glass:
        return std::make_unique<GlassCard>(parent);
    case CardKind::glassWithoutContour:
        // This variant matches the row that expects no gold contour.
        return std::make_unique<GlassCard>(parent, 22, false);
    case CardKind::work:
        return std::make_unique<WorkCard>(parent);
    }
    // Never reached for a valid enumerator; it gives the function a return on every path.
    return nullptr;
}

} // namespace

class GlassComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so an environment override cannot carry over into the next
    // test.
    void cleanup() { UiEnvironment::override(std::nullopt); }

    void cardsStayInsideTheirRectangle_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reduceTransparency");
        QTest::addColumn<bool>("contour");
        QTest::newRow("glass") << int(CardKind::glass) << false << true;
        QTest::newRow("glass, reduced transparency") << int(CardKind::glass) << true << true;
        QTest::newRow("glass without contour") << int(CardKind::glassWithoutContour) << false << false;
        QTest::newRow("work") << int(CardKind::work) << false << true;
        QTest::newRow("work, reduced transparency") << int(CardKind::work) << true << true;
    }
    // A card paints nothing outside its frame, its contour lies on the inner
    // edge, and with reduced transparency its fill is opaque.
    void cardsStayInsideTheirRectangle() {
        QFETCH(int, kind);
        QFETCH(bool, reduceTransparency);
        QFETCH(bool, contour);
        // The override must be in place before the card is built and rendered.
        UiEnvironment::override(UiEnvironment{.reduceTransparency = reduceTransparency});

        QWidget canvas;
        // A translucent canvas keeps unpainted pixels transparent, which the checks outside the
        // frame rely on.
        canvas.setAttribute(Qt::WA_TranslucentBackground);
        canvas.resize(260, 160);
        std::unique_ptr<QWidget> card = makeCard(CardKind(kind), &canvas);
        // The frame leaves margins of 20 pixels at the left and top and 40 at the right and bottom
        // of the 260 by 160 canvas; the four strips below cover exactly these margins.
        const QRect frame(20, 20, 200, 100);
        card->setGeometry(frame);
        const QImage image = renderWidget(canvas);

        // Outside the frame: untouched.
        QVERIFY(allPixels(image, QRect(0, 0, 260, 20), transparent));
        QVERIFY(allPixels(image, QRect(0, 120, 260, 40), transparent));
        QVERIFY(allPixels(image, QRect(0, 0, 20, 160), transparent));
        QVERIFY(allPixels(image, QRect(220, 0, 40, 160), transparent));

        // The left and top edges at their middle: the first pixel inside is
        // the contour (or the plain fill without one).
        const QColor leftEdge = image.pixelColor(frame.left(), frame.center().y());
        const QColor topEdge = image.pixelColor(frame.center().x(), frame.top());
        QCOMPARE(looksGold(leftEdge), contour);
        QCOMPARE(looksGold(topEdge), contour);
        // Inside the line: the card's own fill, not gold.
        const QColor inside = image.pixelColor(frame.left() + 4, frame.center().y());
        QVERIFY(!looksGold(inside));
        QVERIFY(inside.alpha() > 0);
        // A work card is always opaque, while a glass card is opaque only with reduced
        // transparency.
        if (reduceTransparency || CardKind(kind) == CardKind::work) {
            QCOMPARE(image.pixelColor(frame.center()).alpha(), 255);
        } else {
            QVERIFY(image.pixelColor(frame.center()).alpha() < 255);
        }
        // The corner itself is cut off: the shape is rounded.
        QVERIFY(transparent(image.pixelColor(frame.topLeft())));
    }

    // The contour sits in front of the content: a child filling the card
    // does not hide it, and a click on the contour reaches the child.
    void contourIsInFrontAndTakesNoClicks() {
        // The button fills the whole card with a dark background. The contour is still gold at (0,
        // 50), and childAt there returns the button, so the contour is painted above the child and
        // catches no clicks.
        GlassCard card;
        card.resize(200, 100);
        auto* button = new QPushButton(&card);
        button->setGeometry(card.rect());
        button->setStyleSheet("background: #202020; border: none;");
        const QImage image = renderWidget(card);
        QVERIFY(looksGold(image.pixelColor(0, 50)));
        QCOMPARE(card.childAt(QPoint(0, 50)), button);
    }

    void workCardDrawsLightTextUnderALightPalette() {
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(QPalette(Qt::white)); // dark text on light windows
        WorkCard card;
        card.resize(200, 80);
        // Block characters in a large font give solid glyph areas, so the sampled row is sure to
        // cross text.
        auto* text = new QLabel(QStringLiteral("████"), &card);
        QFont font = text->font();
        font.setPixelSize(30);
        text->setFont(font);
        text->setGeometry(20, 20, 160, 40);
        const QImage image = renderWidget(card);
        // The palette is restored before any check, so a failing QVERIFY cannot leave the light
        // palette in place for later tests.
        QApplication::setPalette(previous);

        int brightest = 0;
        // Scans part of the text's middle row, y 40 inside the label spanning 20 to 60; a
        // lightness above 200 means light text despite the light palette.
        for (int x = 25; x < 60; ++x) {
            brightest = std::max(brightest, image.pixelColor(x, 40).lightness());
        }
        QVERIFY2(brightest > 200, qPrintable(QString::number(brightest)));
    }

    // Nothing is blurred behind the glass: what lies behind a pane (black
    // text on a white window, say) must not read through where the pane's
    // own texts sit.  Over black and over white the glass differs by no
    // more than a faint shade.
    void theGlassHidesTextBehindIt() {
        UiEnvironment::override(UiEnvironment{.reduceTransparency = false});
        GlassBackdrop backdrop;
        backdrop.resize(200, 120);
        // Renders the backdrop over a solid ground with DrawChildren but without the window
        // background, so the ground shows wherever the backdrop lets it through.
        const auto over = [&backdrop](const QColor& ground) {
            QImage image(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(ground);
            backdrop.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage onWhite = over(Qt::white);
        const QImage onBlack = over(Qt::black);
        // The top, middle and bottom of the backdrop at its horizontal centre.
        for (const QPoint& at : {QPoint(100, 10), QPoint(100, 60), QPoint(100, 110)}) {
            const QColor light = onWhite.pixelColor(at);
            const QColor dark = onBlack.pixelColor(at);
            // The largest per-channel difference between the two renders; at most 3 of 255 counts
            // as a faint shade.
            const int shade = std::max(
                {light.red() - dark.red(), light.green() - dark.green(), light.blue() - dark.blue()});
            QVERIFY2(shade <= 3, qPrintable(QString::number(shade)));
        }
    }

    void backdropLetsClicksThrough() {
        QWidget window;
        window.resize(300, 200);
        auto* button = new QPushButton(QStringLiteral("under"), &window);
        button->setGeometry(50, 50, 100, 40);
        auto* backdrop = new GlassBackdrop(&window);
        backdrop->setGeometry(window.rect());
        backdrop->raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // childAt passes over the raised backdrop and finds the button beneath, so the backdrop is
        // not hit by the mouse.
        QCOMPARE(window.childAt(QPoint(60, 60)), button);
        QSignalSpy clicked(button, &QPushButton::clicked);
        // The click goes through the window handle, so real event delivery decides which widget
        // receives it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(60, 60));
        QCOMPARE(clicked.count(), 1);
    }

    void badgeIsHiddenFromScreenReaders() {
        ModeBadge badge(QStringLiteral("archivebox"));
        // The badge has a fixed 52 by 52 size.
        QCOMPARE(badge.size(), QSize(52, 52));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&badge);
        QVERIFY(accessible);
        // Marked invisible, so that screen readers skip it.
        QVERIFY(accessible->state().invisible);

        // Orange square with rounded corners and a white symbol in the middle.
        const QImage image = renderWidget(badge);
        // The corner is transparent, and a point on the left edge's middle row has exactly the
        // badge orange.
        QVERIFY(transparent(image.pixelColor(0, 0)));
        QCOMPARE(image.pixelColor(4, 26), GlassPalette::badgeOrange());
        bool white = false;
        // Searches the central 24 by 24 square for any pure white pixel of the symbol; the loops
        // stop at the first one found.
        for (int x = 14; x < 38 && !white; ++x) {
            for (int y = 14; y < 38 && !white; ++y) {
                white = image.pixelColor(x, y) == QColor(Qt::white);
            }
        }
        QVERIFY(white);
    }

    void buttonsFadeWhenDisabledAndIgnoreClicks_data() {
        QTest::addColumn<bool>("prominent");
        QTest::newRow("prominent") << true;
        QTest::newRow("plain") << false;
    }
    void buttonsFadeWhenDisabledAndIgnoreClicks() {
        QFETCH(bool, prominent);
        CompatibleGlassButton button(QStringLiteral("Packen"), prominent);
        button.resize(button.sizeHint());
        const QImage enabled = renderWidget(button);
        button.setEnabled(false);
        const QImage disabled = renderWidget(button);
        // The probe lies 4 pixels from the left at half height, where the button's own fill is
        // drawn.
        const QPoint probe(4, button.height() / 2);
        QVERIFY(disabled.pixelColor(probe).alpha() < enabled.pixelColor(probe).alpha());

        QSignalSpy clicked(&button, &QPushButton::clicked);
        // A click on the disabled button emits nothing, and the same click after re-enabling emits
        // exactly once.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        button.setEnabled(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void prominentAndPlainButtonsDiffer() {
        CompatibleGlassButton prominent(QStringLiteral("OK"), true);
        CompatibleGlassButton plain(QStringLiteral("OK"), false);
        prominent.resize(80, 28);
        plain.resize(80, 28);
        // Same text and size, and at the same point only the prominent button is gold.
        QVERIFY(looksGold(renderWidget(prominent).pixelColor(10, 14)));
        QVERIFY(!looksGold(renderWidget(plain).pixelColor(10, 14)));
    }
};

// QTEST_MAIN creates the application these widget tests need, and the .moc include builds the
// meta-object code for the class defined in this file.
QTEST_MAIN(GlassComponentsTest)
#include "GlassComponentsTest.moc"
