// The launcher file: it offers Loomia for every kind of file the engine
// takes for an archive, through the shared MIME database or the MIME
// package Loomia installs for the kinds that database does not name.
#include "engine/volumes/ArchiveInputs.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTest>

namespace {

QString read(const QString& name) {
    QFile file(QStringLiteral(LOOMIA_LINUX_RESOURCES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(file.fileName()));
    }
    return QString::fromUtf8(file.readAll());
}

QString entry(const QString& desktopFile, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(desktopFile).captured(1);
}

// glob extension -> type, from our MIME package.
QMap<QString, QString> packageGlobs() {
    QMap<QString, QString> globs;
    const QString package = read(QStringLiteral("app.vantly.loomia.mime.xml"));
    const QRegularExpression type(QStringLiteral("<mime-type type=\"([^\"]+)\">(.*?)</mime-type>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    for (const auto& match : type.globalMatch(package)) {
        const QRegularExpression glob(QStringLiteral("<glob pattern=\"\\*\\.([^\"]+)\"/>"));
        for (const auto& pattern : glob.globalMatch(match.captured(2))) {
            globs.insert(pattern.captured(1), match.captured(1));
        }
    }
    return globs;
}

} // namespace

class DesktopFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launchesTheProgramWithTheChosenFiles() {
        const QString desktop = read(QStringLiteral("app.vantly.loomia.desktop"));
        QCOMPARE(entry(desktop, "Exec"), QString("loomia %F"));
        QCOMPARE(entry(desktop, "Icon"), QString("app.vantly.loomia"));
        QVERIFY(entry(desktop, "Categories").split(';').contains("Archiving"));
    }

    void offersLoomiaForEveryArchiveTheEngineTakes() {
        const QString desktop = read(QStringLiteral("app.vantly.loomia.desktop"));
        const QStringList offered = entry(desktop, "MimeType").split(';', Qt::SkipEmptyParts);
        const QMap<QString, QString> ours = packageGlobs();
        const QMimeDatabase database;
        QStringList missing;
        for (const std::string_view extension : loomia::ArchiveInputs::archiveExtensions()) {
            const QString name = QString::fromUtf8(extension.data(), qsizetype(extension.size()));
            const QMimeType known = database.mimeTypeForFile("x." + name, QMimeDatabase::MatchExtension);
            QStringList types = ours.contains(name) ? QStringList{ours[name]} : QStringList{};
            if (!known.isDefault()) {
                types << known.name() << known.aliases();
            }
            if (types.isEmpty()) {
                missing << name + " (no MIME type)";
            } else if (std::ranges::none_of(types,
                                            [&](const QString& type) { return offered.contains(type); })) {
                missing << name + " (" + types.join(',') + ")";
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        for (const QString& type : ours) {
            QVERIFY2(offered.contains(type), qPrintable(type));
        }
        // Names other current MIME databases give these kinds (LXQt's data,
        // newer shared-mime-info, older GNU tar types): a desktop using them
        // offers Loomia only when the launcher lists them too.
        for (const char* type : {"application/x-ms-win-installer", "application/vnd.efi.iso",
                                 "application/x-ms-ne-executable", "application/x-gtar"}) {
            QVERIFY2(offered.contains(QString::fromLatin1(type)), type);
        }
    }
};

QTEST_GUILESS_MAIN(DesktopFileTest)
#include "DesktopFileTest.moc"
