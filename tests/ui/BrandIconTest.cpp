// The preview image is read from the resource folder once and then kept.
#include "ui/components/BrandIcon.h"
#include "ui/style/ResourceFolder.h"

#include <QTest>

using namespace loomia;

class BrandIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadedOnceFromTheResourceFolder() {
        ResourceFolder::set(QStringLiteral(LOOMIA_TEST_RESOURCES));
        const QImage& first = BrandIcon::image();
        QVERIFY(!first.isNull());
        QCOMPARE(first.size(), QSize(512, 512));
        QCOMPARE(&BrandIcon::image(), &first);
    }
};

QTEST_MAIN(BrandIconTest)
#include "BrandIconTest.moc"
