// Without the preview image the brand icon is none, quietly, for the life
// of the process.
#include "ui/components/BrandIcon.h"
#include "ui/style/ResourceFolder.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace loomia;

namespace {

QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    messages << message;
}

} // namespace

class BrandIconMissingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noneWithoutTheFileAndNotLookedForAgain() {
        QTemporaryDir resources;
        QVERIFY(QDir(resources.path()).mkpath("images"));
        ResourceFolder::set(resources.path());
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const bool missing = BrandIcon::image().isNull();
        qInstallMessageHandler(previous);
        QVERIFY(missing);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

        // The file appearing later changes nothing: it was looked for once.
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(resources.filePath("images/AppIconPreview.png")));
        QVERIFY(BrandIcon::image().isNull());
    }
};

QTEST_MAIN(BrandIconMissingTest)
#include "BrandIconMissingTest.moc"
