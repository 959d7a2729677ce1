// The compact window's progress bar: how much of it is filled, and how a
// change of the fraction reaches the drawing.
#include "support/Pixels.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/UiEnvironment.h"

#include <QElapsedTimer>
#include <QTest>

#include <vector>

using namespace loomia;
using namespace loomia::test;

namespace {

constexpr int barWidth = 200;

// The columns of the bar's middle row that show the fill: the tint at half
// strength is far more orange than the bare track.
int filledColumns(GlassArchiveProgressStyle& bar) {
    const QImage image = renderWidget(bar);
    const int y = image.height() / 2;
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor color = image.pixelColor(x, y);
        if (color.red() > 100 && color.red() > color.blue() + 60) {
            ++filled;
        }
    }
    return filled;
}

} // namespace

class ProgressStyleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { UiEnvironment::override(UiEnvironment{.reduceMotion = true}); }
    void cleanup() { UiEnvironment::override(std::nullopt); }

    void fillCoversTheFraction_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("expected");
        QTest::newRow("0: no fill at all") << 0.0 << 0;
        QTest::newRow("below 0 counts as 0") << -0.5 << 0;
        QTest::newRow("a quarter") << 0.25 << 50;
        QTest::newRow("0.42") << 0.42 << 84;
        QTest::newRow("whole") << 1.0 << barWidth;
        QTest::newRow("1.3 counts as 1") << 1.3 << barWidth;
    }
    void fillCoversTheFraction() {
        QFETCH(double, fraction);
        QFETCH(int, expected);
        GlassArchiveProgressStyle bar(GlassPalette::goldOrange());
        bar.setFraction(fraction);
        QCOMPARE(bar.sizeHint().height(), 12);
        bar.resize(barWidth, bar.sizeHint().height());
        // Antialiased ends may add or drop a column on each side.
        QVERIFY2(std::abs(filledColumns(bar) - expected) <= 2,
                 qPrintable(QString::number(filledColumns(bar))));
    }

    void overOneDrawsTheSameAsOne() {
        GlassArchiveProgressStyle one(GlassPalette::goldOrange());
        GlassArchiveProgressStyle more(GlassPalette::goldOrange());
        for (auto* bar : {&one, &more}) {
            bar->resize(barWidth, 12);
        }
        one.setFraction(1.0);
        more.setFraction(1.3);
        QCOMPARE(renderWidget(one), renderWidget(more));
    }

    void reducedMotionJumpsToTheNewWidth() {
        GlassArchiveProgressStyle bar(GlassPalette::goldOrange());
        bar.resize(barWidth, 12);
        bar.show();
        bar.setFraction(0.1);
        bar.setFraction(0.8);
        QCOMPARE(bar.shownFraction(), 0.8);
    }

    void changesEaseOverAFifthOfASecond() {
        UiEnvironment::override(UiEnvironment{.reduceMotion = false});
        GlassArchiveProgressStyle bar(GlassPalette::goldOrange());
        bar.resize(barWidth, 12);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setFraction(0.1);
        bar.setFraction(0.8);
        QCOMPARE(bar.shownFraction(), 0.1); // not there yet
        QTRY_COMPARE_WITH_TIMEOUT(bar.shownFraction(), 0.8, 1000);
    }

    // A tool that reports often: the bar stays within a fifth of a second of
    // the fraction it was given, and reaches the last one a fifth of a
    // second after it came.
    void aFastStreamOfFractionsIsNotLeftBehind() {
        UiEnvironment::override(UiEnvironment{.reduceMotion = false});
        GlassArchiveProgressStyle bar(GlassPalette::goldOrange());
        bar.resize(barWidth, 12);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setFraction(0.0);
        QElapsedTimer clock;
        clock.start();
        struct Given {
            qint64 at;
            double fraction;
        };
        std::vector<Given> given;
        double fraction = 0;
        while (fraction < 0.6) {
            fraction += 0.005;
            bar.setFraction(fraction);
            given.push_back({clock.elapsed(), fraction});
            QTest::qWait(4);
            // What was given more than 0.2 s (and a few frames) ago is shown.
            const qint64 now = clock.elapsed();
            double due = 0;
            for (const Given& earlier : given) {
                if (earlier.at <= now - 200 - 60) {
                    due = earlier.fraction;
                }
            }
            QVERIFY2(bar.shownFraction() >= due - 1e-9,
                     qPrintable(QStringLiteral("%1 shown, %2 due").arg(bar.shownFraction()).arg(due)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(bar.shownFraction(), fraction, 200 + 100);
    }

    void withoutAFractionTheBarIsIndeterminate() {
        GlassArchiveProgressStyle bar(GlassPalette::goldOrange());
        bar.setFraction(0.5);
        bar.setFraction(std::nullopt);
        QCOMPARE(bar.shownFraction(), 0.0);
        bar.resize(barWidth, bar.sizeHint().height());
        // The glass capsule with its contour, and a moving bar in the tint.
        const QImage image = renderWidget(bar);
        QVERIFY(looksGold(image.pixelColor(barWidth / 2, 0)));
        QVERIFY(filledColumns(bar) > 0);
    }
};

QTEST_MAIN(ProgressStyleTest)
#include "ProgressStyleTest.moc"
