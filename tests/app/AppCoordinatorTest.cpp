// The coordinator with the real model on previews of the platform: launch
// decisions, documents, windows, closing; and the one-instance link.
#include "app/AppCoordinator.h"
#include "PreviewModel.h"
#include "app/GlassProgressWindow.h"
#include "app/MainWindow.h"
#include "app/QuitRequests.h"
#include "app/SingleInstance.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace loomia;

namespace {

QString touch(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return file.fileName();
}

} // namespace

class AppCoordinatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentArgumentsNameExistingItems() {
        QTemporaryDir dir;
        const QString archive = touch(dir, "a.zip");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const auto documents = AppCoordinator::documentArguments(
            {"loomia", "--background", "a.zip", "./a.zip", dir.filePath("missing.7z"), "-x", archive});
        QDir::setCurrent(previous);
        // A bare name counts: file managers and terminals hand documents so.
        const std::filesystem::path expected = archive.toStdString();
        QCOMPARE(documents, (std::vector<std::filesystem::path>{expected, expected, expected}));
    }

    void theSameArchiveTwiceIsHandedOnOnce() {
        PreviewModel preview;
        AppCoordinator coordinator(preview.model(), {"loomia", "--background"});
        coordinator.receive({"/tmp/x.zip"});
        coordinator.receive({"/tmp/x.zip", "/tmp/y.zip"});
        QCOMPARE(coordinator.pending(), (std::vector<std::filesystem::path>{"/tmp/x.zip", "/tmp/y.zip"}));

        // A folder of photos handed over twice (a launch and a second launch):
        // each is pending once, in order.
        std::vector<std::filesystem::path> photos;
        for (int i = 0; i < 20'000; ++i) {
            photos.emplace_back("/tmp/Bilder/IMG_" + std::to_string(i) + ".jpg");
        }
        coordinator.receive(photos);
        coordinator.receive(photos);
        QCOMPARE(coordinator.pending().size(), std::size_t(20'002));
        QCOMPARE(coordinator.pending()[2], photos.front());
        QCOMPARE(coordinator.pending().back(), photos.back());
    }

    void aFolderAndAnArchiveAreOpenedForPacking() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString archive = touch(dir, "b.zip");
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        AppCoordinator coordinator(preview.model(), {"loomia", dir.filePath("folder"), archive});
        coordinator.finishLaunching();
        QCOMPARE(model.mode.get(), Mode::pack);
        QCOMPARE(model.files.get().size(), std::size_t(2));
        QVERIFY(!model.busy.get());
        QVERIFY(coordinator.mainWindow() && coordinator.mainWindow()->isVisible());
        QVERIFY(!coordinator.progressWindow());
    }

    void anArchiveWithoutDestinationAsksInTheCompactWindow() {
        QTemporaryDir dir;
        const QString archive = touch(dir, "c.zip");
        PreviewModel preview; // its dialogs are cancelled: no destination
        ArchiveModel& model = *preview.model();
        AppCoordinator coordinator(preview.model(), {"loomia", archive});
        coordinator.finishLaunching();
        QCOMPARE(model.mode.get(), Mode::unpack);
        QVERIFY(model.compactMode.get());
        QCOMPARE(model.error.get(), std::optional<std::string>("Bitte zuerst einen Zielordner auswählen."));
        QCOMPARE(model.currentArchive.get(), std::string("c.zip"));
        QVERIFY(coordinator.progressWindow() && coordinator.progressWindow()->isVisible());
        // No main window 0.2 s later: documents arrived.
        QTest::qWait(350);
        QVERIFY(!coordinator.mainWindow());
    }

    // After a finished run, another archive whose destination chooser is
    // cancelled shows nothing of the last run's progress (its percentage,
    // the size of the last archive).
    void aCancelledChooserShowsNoProgressOfTheLastRun() {
        QTemporaryDir dir;
        const QString archive = touch(dir, "gross.zip");
        PreviewModel preview; // its dialogs are cancelled: no destination
        ArchiveModel& model = *preview.model();
        model.fraction.set(1.0);
        model.jobFraction.set(1.0);
        model.currentInputBytes.set(4100);
        model.currentEntry.set("alt/datei.txt");
        model.completedEntries.set(3);
        model.expectedEntries.set(3);
        AppCoordinator coordinator(preview.model(), {"loomia", archive});
        coordinator.finishLaunching();
        QCOMPARE(model.currentArchive.get(), std::string("gross.zip"));
        QCOMPARE(model.fraction.get(), std::nullopt);
        QCOMPARE(model.jobFraction.get(), std::nullopt);
        QCOMPARE(model.currentInputBytes.get(), std::nullopt);
        QCOMPARE(model.currentEntry.get(), std::string());
        QCOMPARE(model.expectedEntries.get(), 0);
    }

    // Escape in the compact window: during a job it cancels (the window
    // stays), after it the window closes as with its close button.
    void escapeInTheCompactWindow() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.showMenuBar.set(true);
        AppCoordinator coordinator(preview.model(), {"loomia", "--background"});
        coordinator.setTrayAvailability([] { return true; });
        model.busy.set(true);
        model.compactMode.set(true);
        coordinator.showProgress();
        GlassProgressWindow* window = coordinator.progressWindow();
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(model.operationCancelled());
        QVERIFY(window->isVisible());
        model.busy.set(false);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void launchesShowTheMainWindowUnlessInTheBackground_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("normal") << false;
        QTest::newRow("--background") << true;
    }
    void launchesShowTheMainWindowUnlessInTheBackground() {
        QFETCH(bool, background);
        PreviewModel preview;
        AppCoordinator coordinator(preview.model(), background ? QStringList{"loomia", "--background"}
                                                               : QStringList{"loomia"});
        coordinator.finishLaunching();
        QCOMPARE(coordinator.launchedInBackground(), background);
        QTest::qWait(350);
        QCOMPARE(coordinator.mainWindow() != nullptr, !background);
        if (background) {
            coordinator.reopen();
            QVERIFY(coordinator.mainWindow() && coordinator.mainWindow()->isVisible());
        }
    }

    void closingDuringAJobCancelsAndKeepsTheWindow() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        AppCoordinator coordinator(preview.model(), {"loomia"});
        coordinator.showMainWindow();
        model.busy.set(true);
        coordinator.mainWindow()->close();
        QVERIFY(coordinator.mainWindow()->isVisible());
        QVERIFY(model.operationCancelled());
    }

    // The session manager's "die" arrives as the application's quit event,
    // which Qt turns into closing the windows: a window that stays open for
    // a running job must not keep the program from ending.
    void theSessionsQuitEventEndsTheProgramDuringAJob() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        AppCoordinator coordinator(preview.model(), {"loomia"});
        QuitRequests requests;
        connect(&requests, &QuitRequests::quitRequested, &coordinator, &AppCoordinator::quit);
        coordinator.showMainWindow();
        model.busy.set(true);
        // Posted from inside the loop: Qt drops a quit event posted before it.
        QTimer::singleShot(
            0, [] { QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit)); });
        bool timedOut = false;
        QTimer::singleShot(5000, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!timedOut);
    }

    // A quit asked for while a dialog's own loop runs before the program's
    // loop has begun (the destination chooser of an archive opened at
    // launch) ends the program's loop as soon as it starts.
    void aQuitBeforeTheLoopEndsTheLoop() {
        PreviewModel preview;
        AppCoordinator coordinator(preview.model(), {"loomia"});
        coordinator.quit();
        bool timedOut = false;
        QTimer::singleShot(5000, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!timedOut);
    }

    // Qt's own texts (file dialogs, standard buttons) follow the interface
    // language, also when it changes.
    void qtsOwnTextsFollowTheLanguage() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.language.set("de");
        const auto cancel = [] {
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            return buttons.button(QDialogButtonBox::Cancel)->text();
        };
        {
            AppCoordinator coordinator(preview.model(), {"loomia"});
            QCOMPARE(cancel(), QString("Abbrechen"));
            QCOMPARE(QFileDialog::tr("Look in:"), QString("Suchen in:"));
            model.language.set("en");
            QCOMPARE(cancel(), QString("Cancel"));
            model.language.set("de");
            QCOMPARE(cancel(), QString("Abbrechen"));
        }
        QCOMPARE(cancel(), QString("Cancel")); // gone with the coordinator
    }

    void theCompactWindowGrowsDownward() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        AppCoordinator coordinator(preview.model(), {"loomia"});
        model.busy.set(true);
        model.compactMode.set(true);
        coordinator.showProgress();
        GlassProgressWindow* window = coordinator.progressWindow();
        window->move(100, 100);
        const int before = window->height();
        model.passwordRequired.set(true);
        coordinator.fitCompactWindow();
        QCOMPARE(window->pos(), QPoint(100, 100));
        // The window as tall as its content, within the model's height.
        QTRY_COMPARE(window->layout()->itemAt(0)->widget()->height(), window->height());
        QVERIFY(window->height() > before);
        QVERIFY(window->height() <= int(std::ceil(model.compactHeight())) + 54);
        QCOMPARE(window->width(), 325);
        coordinator.showProgress();
        QCOMPARE(coordinator.progressWindow(), window); // made once
    }

    void panesAndContour() {
        const QRectF main = MainWindow::panes(QRectF(0, 0, 800, 620), 0).boundingRect();
        QCOMPARE(main.width(), 800.0);
        QCOMPARE(MainWindow::panes(QRectF(0, 0, 800, 620), 0).elementCount() > 0, true);
        // The main pane alone: from 194 to the right edge, 606 wide.
        const QPainterPath both = MainWindow::panes(QRectF(0, 0, 800, 620), 0);
        QVERIFY(both.contains(QPointF(194 + 300, 310)));
        QVERIFY(!both.contains(QPointF(192, 310))); // the gap
        QVERIFY(both.contains(QPointF(100, 310)));
        // Narrower than 194: the main pane has no width, the sidebar stays.
        QCOMPARE(MainWindow::panes(QRectF(0, 0, 150, 620), 0).boundingRect().width(), 190.0);
        QCOMPARE(MainWindow::contourWidth(1), 2.0);
        QCOMPARE(MainWindow::contourWidth(2), 1.5);
        QCOMPARE(MainWindow::contourWidth(3), 5.0 / 3.0);
    }

    void aSecondLaunchHandsItsDocumentsOver() {
        const QString name = "loomia-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        SingleInstance first(name);
        QVERIFY(first.claim({}));
        QSignalSpy received(&first, &SingleInstance::received);
        // A second launch runs in its own process; here its half runs on a
        // thread so the first can answer on this one.
        std::atomic<int> claimed = -1;
        std::thread second([&] {
            SingleInstance other(name);
            claimed = other.claim({"/tmp/one.zip", "/tmp/two.7z"}) ? 1 : 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(claimed != -1, 5000);
        second.join();
        QCOMPARE(int(claimed), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.front().front().toStringList(), (QStringList{"/tmp/one.zip", "/tmp/two.7z"}));
    }

    void aStaleSocketIsReplaced() {
        const QString name = "loomia-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile stale(SingleInstance::socketPath(name));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(name);
        QVERIFY(instance.claim({}));
    }
};

QTEST_MAIN(AppCoordinatorTest)
#include "AppCoordinatorTest.moc"
