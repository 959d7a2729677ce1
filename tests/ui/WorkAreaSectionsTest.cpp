// Which sections the work area shows, in which order, over the modes,
// the formats and the state of inputs, queue and log.
#include "PreviewModel.h"
#include "ui/main/CompletionActionsCard.h"
#include "ui/main/DestinationCard.h"
#include "ui/main/DropZone.h"
#include "ui/main/FileList.h"
#include "ui/main/FormatCard.h"
#include "ui/main/LogSection.h"
#include "ui/main/PasswordField.h"
#include "ui/main/QueueCard.h"
#include "ui/main/WorkArea.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace loomia;

namespace {

// Processes events twice, so events posted while the first round runs, such as a relayout after a
// visibility change, are handled before the checks.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Desktop services that report success without doing anything, so the work area can be built
// without a real file manager.
struct NoDesktop final : DesktopServices {
    bool reveal(const std::filesystem::path&) override { return true; }
    bool openFolder(const std::filesystem::path&) override { return true; }
};

// The sections below the drop zone, as letters in page order: F file list,
// D destination, O format (options), C completion actions, Q queue,
// P password, L log.
QString shownSections(const WorkArea& area) {
    // Lists the sections in page order, so the letters come out in this order no matter when each
    // section became visible.
    const std::pair<QWidget*, char> sections[] = {
        {area.fileList(), 'F'},   {area.destinationCard(), 'D'},
        {area.formatCard(), 'O'}, {area.completionActionsCard(), 'C'},
        {area.queueCard(), 'Q'},  {area.passwordField(), 'P'},
        {area.logSection(), 'L'},
    };
    QString result;
    for (const auto& [widget, letter] : sections) {
        // Visibility is judged relative to the area, so a section counts only if neither it nor
        // any parent inside the area is hidden.
        if (widget->isVisibleTo(&area)) {
            result += QChar(letter);
        }
    }
    return result;
}

} // namespace

Q_DECLARE_METATYPE(loomia::Mode)
Q_DECLARE_METATYPE(loomia::ArchiveFormat)

class WorkAreaSectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows encode the rules. F appears only with files. D and C appear in pack and unpack. O
    // appears only in pack. Q appears in unpack with files or a queue. P appears in pack only for
    // RAR, 7Z and ZIP, and in every other mode always. L appears once the log has text.
    void sectionsFollowModeFormatAndState_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("queue");
        QTest::addColumn<bool>("log");
        QTest::addColumn<QString>("sections");
        // clang-format off
        QTest::newRow("pack, RAR, nothing chosen")   << Mode::pack   << ArchiveFormat::rar   << false << false << false << "DOCP";
        QTest::newRow("pack, 7Z with files and log") << Mode::pack   << ArchiveFormat::seven << true  << false << true  << "FDOCPL";
        QTest::newRow("pack, ZIP with files")        << Mode::pack   << ArchiveFormat::zip   << true  << false << false << "FDOCP";
        QTest::newRow("pack, TAR with files")        << Mode::pack   << ArchiveFormat::tar   << true  << false << false << "FDOC";
        QTest::newRow("pack, GZIP after a run")      << Mode::pack   << ArchiveFormat::gzip  << true  << true  << true  << "FDOCL";
        QTest::newRow("pack, DMG, nothing chosen")   << Mode::pack   << ArchiveFormat::dmg   << false << false << false << "DOC";
        QTest::newRow("pack, WIM with log")          << Mode::pack   << ArchiveFormat::wim   << false << false << true  << "DOCL";
        QTest::newRow("unpack, nothing chosen")      << Mode::unpack << ArchiveFormat::rar   << false << false << false << "DCP";
        QTest::newRow("unpack, TAR chosen earlier")  << Mode::unpack << ArchiveFormat::tar   << true  << false << false << "FDCQP";
        QTest::newRow("unpack, queue left over")     << Mode::unpack << ArchiveFormat::aar   << false << true  << true  << "DCQPL";
        QTest::newRow("list, nothing chosen")        << Mode::list   << ArchiveFormat::tar   << false << false << false << "P";
        QTest::newRow("list, an archive")            << Mode::list   << ArchiveFormat::zip   << true  << false << true  << "FPL";
        QTest::newRow("list, queue left over")       << Mode::list   << ArchiveFormat::rar   << false << true  << false << "P";
        QTest::newRow("test, an archive")            << Mode::test   << ArchiveFormat::iso   << true  << true  << false << "FP";
        // clang-format on
    }
    void sectionsFollowModeFormatAndState() {
        QFETCH(Mode, mode);
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, files);
        QFETCH(bool, queue);
        QFETCH(bool, log);
        QFETCH(QString, sections);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        NoDesktop desktop;
        WorkArea area(preview.model(), desktop);
        area.resize(560, 700);
        area.show();
        model.mode.set(mode);
        model.format.set(format);
        if (files) {
            // Any chosen input makes the file list visible, whichever mode is set.
            model.files.set({"/home/ana/Fotos.zip"});
        }
        if (queue) {
            // A completed item left over from an earlier run, which shows the queue card only in
            // unpack mode.
            model.queue.set({ArchiveQueueItem{
                .id = 0, .archive = "/home/ana/alt.zip", .state = ArchiveQueueItem::State::completed}});
        }
        if (log) {
            // A single log line is enough to show the log section.
            model.appendLog("Fertig.\n", "");
        }
        settle();
        QCOMPARE(shownSections(area), sections);
        // The title and the drop zone stay visible in every row.
        QVERIFY(area.title()->isVisibleTo(&area));
        QVERIFY(area.dropZone()->isVisibleTo(&area));
    }

    void thePasswordFieldFollowsTheFormatWhilePacking() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        NoDesktop desktop;
        WorkArea area(preview.model(), desktop);
        area.show();
        QStringList withPassword;
        // Runs in whatever mode a new model starts in, and expects exactly RAR, 7Z and ZIP to show
        // the field, in the order of allArchiveFormats.
        for (const ArchiveFormat format : allArchiveFormats) {
            model.format.set(format);
            settle();
            if (area.passwordField()->isVisibleTo(&area)) {
                withPassword.push_back(QString::fromUtf8(rawValue(format)));
            }
        }
        QCOMPARE(withPassword, (QStringList{"RAR", "7Z", "ZIP"}));
        // Outside pack mode the field stays whatever the format.
        for (const Mode mode : {Mode::unpack, Mode::list, Mode::test}) {
            // The last format of the loop stays set, and the field remains visible in each of the
            // other modes.
            model.mode.set(mode);
            settle();
            QVERIFY(area.passwordField()->isVisibleTo(&area));
        }
    }

    void theSectionsStackInThePagesOrderWithSixteenBetween() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        NoDesktop desktop;
        WorkArea area(preview.model(), desktop);
        area.resize(560, 700);
        area.show();
        model.files.set({"/home/ana/Fotos"});
        model.appendLog("Fertig.\n", "");
        settle();
        const QList<QWidget*> order{area.dropZone(),
                                    area.fileList(),
                                    area.destinationCard(),
                                    area.formatCard(),
                                    area.completionActionsCard(),
                                    area.passwordField(),
                                    area.logSection()};
        for (qsizetype index = 1; index < order.size(); ++index) {
            const QWidget* above = order.at(index - 1);
            const QWidget* below = order.at(index);
            // Consecutive sections are 16 apart, measured from one section's bottom edge to the
            // next one's top. Each section starts at x 20 and is 40 narrower than the viewport,
            // which leaves 20 on each side.
            QCOMPARE(below->y() - (above->y() + above->height()), 16);
            QCOMPARE(below->x(), 20);
            QCOMPARE(below->width(), area.viewport()->width() - 40);
        }
    }

    void thePageScrollsExactlyOverItsSections() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        NoDesktop desktop;
        WorkArea area(preview.model(), desktop);
        // The language, split, files and destination are set before showing, so the first layout
        // already has its final content.
        model.language.set("en");
        model.split.set("Eigene Größe");
        model.files.set({"/home/ana/Fotos"});
        model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
        area.resize(580, 1100);
        area.show();
        settle();
        // Everything fits: nothing to scroll.
        const int contentHeight = area.passwordField()->geometry().bottom() + 1 + 20;
        QVERIFY(contentHeight < area.viewport()->height());
        // The scroll range updates after layout, so QTRY_COMPARE waits for it to reach 0.
        QTRY_COMPARE(area.verticalScrollBar()->maximum(), 0);

        // Too little room: the page ends 20 below the last section.
        area.resize(580, 500);
        // With too little room, the page widget grows to exactly the content height, and the
        // scroll maximum is that height minus the viewport's height.
        QTRY_COMPARE(area.widget()->height(), area.passwordField()->geometry().bottom() + 1 + 20);
        QCOMPARE(area.verticalScrollBar()->maximum(), area.widget()->height() - area.viewport()->height());
    }
};

QTEST_MAIN(WorkAreaSectionsTest)
#include "WorkAreaSectionsTest.moc"
