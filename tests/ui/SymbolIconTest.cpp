// Every symbol name the interface uses has its picture, painted in the
// colour asked for.
#include "ui/style/SymbolIcon.h"
#include "model/Mode.h"

#include <QTest>

using namespace loomia;

class SymbolIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows are the names SymbolIcon lists plus each mode's symbol, so a mode symbol missing from
    // the list fails the contains check below.
    void everyNameResolves_data() {
        QTest::addColumn<QString>("name");
        QStringList names = SymbolIcon::names();
        for (const Mode mode : allModes) {
            // The symbol comes as a string_view, so its data and size are passed explicitly; the
            // view need not end in a null character.
            names << QString::fromUtf8(symbol(mode).data(), qsizetype(symbol(mode).size()));
        }
        for (const QString& name : names) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void everyNameResolves() {
        QFETCH(QString, name);
        QVERIFY(SymbolIcon::names().contains(name));
        QVERIFY(SymbolIcon::exists(name));
        // A 24 by 24 size at a scale of 2 gives a 48 by 48 image.
        const QImage image = SymbolIcon::image(name, QSize(24, 24), QColor(10, 200, 30), 2);
        QCOMPARE(image.size(), QSize(48, 48));
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor color = image.pixelColor(x, y);
                // Only fully opaque pixels are checked, since anti-aliased edges have partial
                // alpha and blended colour.
                if (color.alpha() == 255) {
                    ++drawn;
                    // One colour only: the symbol is recoloured.
                    QCOMPARE(color, QColor(10, 200, 30));
                }
            }
        }
        // More than 10 opaque pixels shows that something was really painted.
        QVERIFY(drawn > 10);
    }

    void unknownNamesGiveNoPicture() {
        QVERIFY(!SymbolIcon::exists(QStringLiteral("no.such.symbol")));
        // An unknown name gives a null image rather than a placeholder picture.
        QVERIFY(SymbolIcon::image(QStringLiteral("no.such.symbol"), QSize(24, 24), Qt::white).isNull());
    }

    void iconsFadeWhenDisabled() {
        const QIcon icon = SymbolIcon::icon(QStringLiteral("folder"), Qt::white);
        const QImage normal = icon.pixmap(QSize(24, 24), 1, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), 1, QIcon::Disabled).toImage();
        int normalMax = 0;
        int disabledMax = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                normalMax = std::max(normalMax, normal.pixelColor(x, y).alpha());
                disabledMax = std::max(disabledMax, disabled.pixelColor(x, y).alpha());
            }
        }
        QCOMPARE(normalMax, 255);
        // A disabled icon's strongest pixel stays below half alpha, while the normal icon reaches
        // full opacity.
        QVERIFY(disabledMax < 128);
    }
};

QTEST_MAIN(SymbolIconTest)
#include "SymbolIconTest.moc"
