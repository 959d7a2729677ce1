// The file list and the extract mode's queue card with many rows: a change
// touches its own row only, nothing is made per row, long names are
// shortened in the middle, and every row's button is reached with the
// keyboard in reading order.
#include "PreviewModel.h"
#include "platform/DesktopServices.h"
#include "support/Settle.h"
#include "ui/components/ActionRowsView.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/main/ContentView.h"
#include "ui/main/DestinationCard.h"
#include "ui/main/DropZone.h"
#include "ui/main/FileList.h"
#include "ui/main/FileRowDelegate.h"
#include "ui/main/FileRowsModel.h"
#include "ui/main/FormatCard.h"
#include "ui/main/QueueCard.h"
#include "ui/main/QueueRowsModel.h"
#include "ui/main/WorkArea.h"
#include "ui/style/TextStyles.h"
#include "ui/style/WindowMeasures.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace loomia;
using test::settle;

namespace {

using Paths = std::vector<std::filesystem::path>;

Paths photos(int count, int from = 0) {
    Paths paths;
    for (int i = from; i < from + count; ++i) {
        paths.push_back("/home/ana/Bilder/IMG_" + std::to_string(i) + ".jpg");
    }
    return paths;
}

struct RecordingDesktop final : DesktopServices {
    bool reveal(const std::filesystem::path& item) override {
        revealed.push_back(item);
        return true;
    }
    bool openFolder(const std::filesystem::path&) override { return true; }
    Paths revealed;
};

// The row of `view` whose button has the keyboard, or -1.
int focusedRow(const ActionRowsView& view) {
    return QApplication::focusWidget() == &view ? view.focusedAction() : -1;
}

void press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    settle();
}

} // namespace

class InputListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Thousands of inputs make no widget each; adding inputs adds rows,
    // a busy run only repaints them, and removing one starts the rows over.
    void theFileListMakesNothingPerRow() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        FileList list(preview.model()); // not shown: a window would grow to all its rows
        settle();
        const qsizetype widgetsWithoutFiles = list.findChildren<QWidget*>().size();
        FileRowsModel& rows = *list.rowsModel();
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

        model.accept(photos(3000));
        settle();
        QCOMPARE(rows.rowCount(), 3000);
        model.accept(photos(2000, 3000));
        settle();
        QCOMPARE(rows.rowCount(), 5000);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(list.findChildren<QWidget*>().size(), widgetsWithoutFiles);
        // Past its height limit the list scrolls its rows itself.
        QCOMPARE(list.rows()->heightForWidth(500), WindowMeasures::listHeightLimit);

        model.busy.set(true);
        settle();
        model.busy.set(false);
        settle();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(resets.count(), 0);

        Paths fewer = model.files.get();
        fewer.erase(fewer.begin() + 10);
        model.files.set(fewer);
        settle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows.rowCount(), 4999);
        QCOMPARE(rows.file(10), fewer[10]);
    }

    // One item of a long queue changes: its row alone is told, and the
    // rows below move only when its height changed (an output's button).
    void oneQueueItemChangesItsRowOnly() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        std::vector<ArchiveQueueItem> queue;
        for (int i = 0; i < 3000; ++i) {
            queue.push_back(
                ArchiveQueueItem{.id = i, .archive = "/home/ana/Downloads/" + std::to_string(i) + ".zip"});
        }
        model.queue.set(queue);
        RecordingDesktop desktop;
        // In a scrolling page, as in the work area: only the rows in sight paint.
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* shown = new QueueCard(preview.model(), desktop);
        page.setWidget(shown);
        page.resize(500, 300);
        page.show();
        settle();
        const QueueCard& card = *shown;
        ActionRowsView& view = *card.rows();
        QueueRowsModel& rows = *card.rowsModel();
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reshaped(&rows, &QueueRowsModel::reshaped);
        const int below = view.visualRect(rows.index(2000)).top();

        queue[1500].state = ArchiveQueueItem::State::running;
        model.queue.set(queue);
        settle();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1500);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1500);
        QCOMPARE(reshaped.count(), 0);
        QCOMPARE(rows.stateText(rows.row(1500)), QString::fromUtf8("Läuft"));

        queue[1500].state = ArchiveQueueItem::State::completed;
        queue[1500].output = "/home/ana/Entpackt/1500";
        model.queue.set(queue);
        settle();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(reshaped.count(), 1);
        QCOMPARE(resets.count(), 0);
        const int button =
            CompatibleGlassButton::sizeHint(
                {.font = CompatibleGlassButton::font(CompatibleGlassButton::ControlSize::small),
                 .size = CompatibleGlassButton::ControlSize::small})
                .height();
        QCOMPARE(view.visualRect(rows.index(2000)).top(), below + 3 + button);
        QTRY_COMPARE(card.rows()->height(), card.rows()->heightForWidth(card.rows()->width()));

        // A new run is another queue: the rows start over.
        queue.resize(2);
        model.queue.set(queue);
        settle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows.rowCount(), 2);
    }

    // A name too long for its row keeps its beginning and its end, with an
    // ellipsis in the middle, and stops before the remove button.
    void longNamesAreShortenedInTheMiddle() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        const std::string name =
            "Sommerurlaub-an-der-Nordsee-mit-der-ganzen-Familie-und-den-Grosseltern-2026-"
            "alle-Bilder-und-Videos-endgueltig.zip";
        model.files.set({"/home/ana/" + name, "/home/ana/kurz.zip"});
        FileList list(preview.model());
        list.resize(420, 120);
        list.show();
        settle();
        const ActionRowsView& view = *list.rows();
        const auto& delegate = *qobject_cast<const FileRowDelegate*>(view.itemDelegate());
        const QModelIndex first = view.model()->index(0, 0);
        const QRect row = view.visualRect(first);
        const QString shown = delegate.shownName(first, row);
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("Sommerurlaub")));
        QVERIFY(shown.endsWith(QStringLiteral("endgueltig.zip")));
        QVERIFY(QFontMetrics(textFont(TextStyle::body)).horizontalAdvance(shown) <=
                delegate.nameRect(row).width());
        QVERIFY(delegate.nameRect(row).right() < delegate.actionRect(first, row)->left());
        QCOMPARE(delegate.toolTip(first, row, delegate.nameRect(row).center()), QString::fromStdString(name));
        const QModelIndex second = view.model()->index(1, 0);
        QCOMPARE(delegate.shownName(second, view.visualRect(second)), QStringLiteral("kurz.zip"));
    }

    // Tab reaches every remove button after the drop zone's choose button
    // and before the cards below, Shift+Tab goes back, Space and Delete
    // remove the focused file, and the page scrolls to the focused row.
    // While busy the buttons are left out.
    void removeButtonsTakeTheKeyboardInReadingOrder() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.accept(photos(40));
        ContentView content(preview.model());
        content.resize(800, 620);
        content.show();
        QVERIFY(QTest::qWaitForWindowActive(&content));
        settle();
        WorkArea& area = *content.workArea();
        ActionRowsView& rows = *area.fileList()->rows();

        area.dropZone()->chooseButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(focusedRow(rows), 0);
        press(Qt::Key_Tab);
        QCOMPARE(focusedRow(rows), 1);
        press(Qt::Key_Backtab);
        QCOMPARE(focusedRow(rows), 0);
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), area.dropZone()->chooseButton());

        // Entering backwards lands on the last button; the page follows.
        area.destinationCard()->findChild<CompatibleGlassButton*>()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab);
        QCOMPARE(focusedRow(rows), 39);
        const QRect last = rows.visualRect(rows.model()->index(39, 0));
        const QPoint shownAt = rows.viewport()->mapTo(area.viewport(), last.center());
        QVERIFY2(area.viewport()->rect().contains(shownAt), "the focused row is scrolled into view");
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), area.destinationCard()->findChild<CompatibleGlassButton*>());

        // Space removes the focused file; the next one takes its place.
        press(Qt::Key_Backtab);
        press(Qt::Key_Up);
        QCOMPARE(focusedRow(rows), 38);
        press(Qt::Key_Space);
        QCOMPARE(model.files.get().size(), 39u);
        QCOMPARE(model.files.get()[38], photos(40)[39]);
        QCOMPARE(focusedRow(rows), 38);
        press(Qt::Key_Delete);
        QCOMPARE(model.files.get(), photos(38));

        // While busy the buttons cannot be pressed, and Tab passes them by.
        model.busy.set(true);
        settle();
        QVERIFY(QApplication::focusWidget() != &rows);
        rows.setFocus(Qt::TabFocusReason);
        settle();
        QVERIFY(QApplication::focusWidget() != &rows);
    }

    // 20,000 inputs: the list holds them in its own bounded scrolling, so the
    // option cards stay right under it instead of below 840,000 points of
    // rows; the wheel scrolls the list and, at its end, the page; the
    // keyboard's row is scrolled into view in both.
    void manyInputsScrollInTheirOwnList() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.accept(photos(20000));
        ContentView content(preview.model());
        content.resize(800, 620);
        content.show();
        QVERIFY(QTest::qWaitForWindowActive(&content));
        settle();
        WorkArea& area = *content.workArea();
        ActionRowsView& rows = *area.fileList()->rows();
        QCOMPARE(rows.height(), WindowMeasures::listHeightLimit);
        QVERIFY(rows.scrollsItself());
        // The cards follow the list 16 apart, as they follow a short one.
        const auto top = [&](const QWidget& section) { return section.mapTo(area.widget(), QPoint()).y(); };
        const QWidget& list = *area.fileList();
        const QWidget& destination = *area.destinationCard();
        QCOMPARE(top(destination), top(list) + list.height() + 16);
        QCOMPARE(top(*area.formatCard()), top(destination) + destination.height() + 16);
        QVERIFY(area.widget()->height() < 3 * area.viewport()->height());

        // One turn of the wheel over the list, delivered as the window
        // system's is: up the parents while ignored.  (Qt keeps a wheel event
        // sent from here with the widget it was sent to.)
        const auto wheel = [&](int steps) {
            const QPoint spot = rows.viewport()->mapToGlobal(rows.viewport()->rect().center());
            for (QWidget* target = rows.viewport(); target; target = target->parentWidget()) {
                QWheelEvent event(target->mapFromGlobal(spot), spot, {}, QPoint(0, -120 * steps),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                if (QApplication::sendEvent(target, &event) && event.isAccepted()) {
                    break;
                }
            }
            settle();
        };
        QCOMPARE(rows.verticalScrollBar()->value(), 0);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        wheel(3);
        QVERIFY(rows.verticalScrollBar()->value() > 0);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        rows.verticalScrollBar()->setValue(rows.verticalScrollBar()->maximum());
        wheel(3);

        QVERIFY2(area.verticalScrollBar()->value() > 0, "at the list's end the page scrolls on");

        // Entering backwards lands on the last row, shown in the list and the page.
        area.verticalScrollBar()->setValue(0);
        rows.verticalScrollBar()->setValue(0);
        area.destinationCard()->findChild<CompatibleGlassButton*>()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab);
        QCOMPARE(focusedRow(rows), 19999);
        const QRect last = rows.visualRect(rows.model()->index(19999, 0));
        QVERIFY(rows.viewport()->rect().contains(last));
        QVERIFY(area.viewport()->rect().contains(rows.viewport()->mapTo(area.viewport(), last.center())));
        press(Qt::Key_Home);
        QCOMPARE(focusedRow(rows), 0);
        QVERIFY(rows.viewport()->rect().contains(rows.visualRect(rows.model()->index(0, 0))));
    }

    // The reveal buttons of finished items are reached by Tab as well, in
    // queue order, and Return shows the output.
    void revealButtonsTakeTheKeyboard() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.queue.set({
            ArchiveQueueItem{.id = 0,
                             .archive = "/a.zip",
                             .state = ArchiveQueueItem::State::completed,
                             .output = "/out/a"},
            ArchiveQueueItem{
                .id = 1, .archive = "/b.zip", .state = ArchiveQueueItem::State::failed, .message = "Kaputt."},
            ArchiveQueueItem{.id = 2,
                             .archive = "/c.zip",
                             .state = ArchiveQueueItem::State::completed,
                             .output = "/out/c"},
        });
        RecordingDesktop desktop;
        QueueCard card(preview.model(), desktop);
        card.resize(420, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        settle();
        ActionRowsView& rows = *card.rows();
        rows.setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedRow(rows), 0);
        press(Qt::Key_Tab);
        QCOMPARE(focusedRow(rows), 2);
        press(Qt::Key_Return);
        press(Qt::Key_Backtab);
        press(Qt::Key_Space);
        QCOMPARE(desktop.revealed, (Paths{"/out/c", "/out/a"}));
    }
};

QTEST_MAIN(InputListsTest)
#include "InputListsTest.moc"
