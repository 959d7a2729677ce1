// The log section's text view follows the model's log exactly while it
// grows, while the size limit cuts it and when it is replaced, and after a
// cut it only drops the oldest lines instead of taking in the whole log anew.
#include "ui/main/LogSection.h"
#include "PreviewModel.h"
#include "model/ArchiveModel.h"
#include "model/JobLog.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace loomia;

namespace {

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString shown(const LogSection& section) {
    return section.text()->toPlainText();
}

QString modelLog(const ArchiveModel& model) {
    return QString::fromStdString(model.log.get());
}

// The view takes in a fast-growing log at its own pace; this waits for it.
bool caughtUp(const LogSection& section, const ArchiveModel& model) {
    return QTest::qWaitFor([&] { return shown(section) == modelLog(model); }, 5000);
}

// A tool line with a character outside ASCII, so byte and character
// offsets differ.
std::string line(int index) {
    return "- Bilder/Größe-" + std::to_string(index) + ".jpg\n";
}

} // namespace

class LogSectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheLogThroughCutsAndReplacements() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.log.set(ArchiveModel::heading);
        LogSection section(preview.model());
        section.disclosure()->setChecked(true);
        section.show();
        settle();
        QCOMPARE(shown(section), modelLog(model));

        // Batches of lines arrive between refreshes, as during a job; the
        // size limit cuts the log several times on the way.
        int cuts = 0;
        std::size_t previous = 0;
        QSignalSpy changes(section.text()->document(), &QTextDocument::contentsChange);
        for (int batch = 0; batch < 60; ++batch) {
            for (int index = 0; index < 400; ++index) {
                model.appendLog(line(batch * 400 + index), "");
            }
            changes.clear();
            QVERIFY(caughtUp(section, model));
            if (model.log.get().size() < previous) {
                ++cuts;
                // Only the oldest lines after the heading went, and only what
                // is new came: the view did not take in the whole log again.
                const int heading = static_cast<int>(ArchiveModel::heading.size());
                QVERIFY(!changes.isEmpty());
                for (const QList<QVariant>& change : changes) {
                    QVERIFY2(change[0].toInt() >= heading, "a change before the end of the heading");
                    QVERIFY2(change[2].toInt() < static_cast<int>(JobLog::limit - JobLog::kept),
                             "more came than the lines that arrived");
                }
            }
            previous = model.log.get().size();
        }
        QVERIFY(cuts >= 2);

        // A new run starts its log afresh; clearing empties it.
        model.log.set(ArchiveModel::heading);
        QVERIFY(caughtUp(section, model));
        model.appendLog("Entpacke projekt.7z\n", "");
        QVERIFY(caughtUp(section, model));
        model.log.set("");
        QVERIFY(caughtUp(section, model));
        QCOMPARE(shown(section), QString());
    }

    // A busy tool's lines cost nothing while the log is closed; opening it
    // shows the whole log at once.
    void aClosedLogCatchesUpWhenOpened() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.log.set(ArchiveModel::heading);
        LogSection section(preview.model());
        section.show();
        settle();
        QSignalSpy changes(section.text()->document(), &QTextDocument::contentsChange);
        for (int index = 0; index < 3000; ++index) {
            model.appendLog(line(index), "");
            if (index % 100 == 0) {
                settle();
            }
        }
        QTest::qWait(3 * LogSection::logPace); // past any paced refresh
        QCOMPARE(changes.count(), 0);

        section.disclosure()->click();
        QCOMPARE(shown(section), modelLog(model));
        section.disclosure()->click();
        model.log.set(ArchiveModel::heading);
        settle();
        section.disclosure()->click();
        QCOMPARE(shown(section), modelLog(model));
    }

    void keptFrom_data() {
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<QString>("logText");
        QTest::addColumn<int>("expected"); // -1: no cut of the shown text
        const QString heading = QString::fromStdString(ArchiveModel::heading);
        const int headingBytes = static_cast<int>(ArchiveModel::heading.size());
        QTest::newRow("cut after the first line") << heading + "eins\nzwei\ndrei\n"
                                                  << heading + "zwei\ndrei\nvier\n"
                                                  << headingBytes + 5;
        QTest::newRow("cut without new lines") << heading + "eins\nzwei\n"
                                               << heading + "zwei\n"
                                               << headingBytes + 5;
        // "ö" takes two bytes; the offset counts bytes.
        QTest::newRow("after a character of two bytes") << heading + "öl\nzwei\n"
                                                        << heading + "zwei\ndrei\n"
                                                        << headingBytes + 4;
        QTest::newRow("a new run") << heading + "eins\n" << heading << -1;
        QTest::newRow("nothing in common") << heading + "eins\n" << heading + "fünf\n" << -1;
        QTest::newRow("cleared") << heading + "eins\n" << QString() << -1;
        QTest::newRow("no heading") << QString("eins\nzwei\n") << QString("zwei\n") << -1;
    }
    void keptFrom() {
        QFETCH(QString, shownText);
        QFETCH(QString, logText);
        QFETCH(int, expected);
        const std::optional<std::size_t> kept =
            LogSection::keptFrom(shownText.toStdString(), logText.toStdString());
        QCOMPARE(kept ? static_cast<int>(*kept) : -1, expected);
    }
};

QTEST_MAIN(LogSectionTest)
#include "LogSectionTest.moc"
