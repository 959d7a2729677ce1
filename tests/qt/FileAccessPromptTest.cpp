/*
 * Drives FileAccessPermissionPrompt against a real shown window through QtAlertPresenter and
 * QtMainQueue. The prompt opens a window-modal message box. While it is open, further present
 * calls, from the same prompt or another, open no second box. Pressing the confirm button closes
 * the box, and the confirm callback runs only after that; rejecting the box runs nothing. openBox
 * finds the visible box among the window's children.
 */
#include "model/FileAccessPermissionPrompt.h"
#include "platform/qt/QtAlertPresenter.h"
#include "platform/qt/QtMainQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

// The file-access prompt on a real window: window-modal, one at a time, and
// its confirm action running only after the alert has closed.
class FileAccessPromptTest : public QObject {
    Q_OBJECT

    static std::string same(std::string_view text) { return std::string(text); }

    // Returns the first visible message box under window, or nullptr. Hidden boxes are skipped.
    static QMessageBox* openBox(QWidget& window) {
        for (auto* box : window.findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

private slots:
    void showsOneWindowModalAlertAndConfirmsAfterItCloses() {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        loomia::QtAlertPresenter presenter(&window);
        loomia::QtMainQueue queue;
        loomia::FileAccessPermissionPrompt prompt;
        // Starts true, so the later check passes only if the callback ran and found no open box.
        bool alertOpenWhenConfirmed = true;
        int confirmed = 0;
        // same passes each text through unchanged, so the German strings appear in the box exactly
        // as the checks below expect.
        prompt.present(presenter, queue, "/srv/data/report.pdf", same, [&] {
            alertOpenWhenConfirmed = openBox(window) != nullptr;
            ++confirmed;
        });

        QMessageBox* box = nullptr;
        // QTRY_VERIFY spins the event loop until the box shows, since present may open it later.
        QTRY_VERIFY((box = openBox(window)) != nullptr);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), QString("Zugriff auf Dateien und Ordner erlauben"));
        QVERIFY(box->informativeText().contains("/srv/data/report.pdf"));
        QVERIFY(prompt.currentAlert());
        QVERIFY(presenter.windowShowsSheet());

        // Neither this prompt nor another one opens a second alert.
        prompt.present(presenter, queue, "/srv/other", same, [] {});
        loomia::FileAccessPermissionPrompt other;
        other.present(presenter, queue, "/srv/other", same, [] {});
        QVERIFY(!other.currentAlert());
        // Only one message box exists among the window's children after both extra present calls.
        QCOMPARE(window.findChildren<QMessageBox*>().size(), qsizetype(1));

        QPushButton* open = nullptr;
        for (auto* button : box->findChildren<QPushButton*>()) {
            if (button->text() == "Ordner öffnen") {
                open = button;
            }
        }
        QVERIFY(open);
        open->click();
        // QTRY_COMPARE spins the event loop, so the confirmation queued after the box closed gets
        // to run.
        QTRY_COMPARE(confirmed, 1);
        QVERIFY(!alertOpenWhenConfirmed);
        QVERIFY(!prompt.currentAlert());
    }

    void cancellingRunsNothing() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        loomia::QtAlertPresenter presenter(&window);
        loomia::QtMainQueue queue;
        loomia::FileAccessPermissionPrompt prompt;
        bool confirmed = false;
        prompt.present(presenter, queue, "/srv/x", same, [&] { confirmed = true; });
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = openBox(window)) != nullptr);
        box->reject();
        QTRY_VERIFY(!prompt.currentAlert());
        // A confirmation would have been posted to the main queue by now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!confirmed);
    }
};

QTEST_MAIN(FileAccessPromptTest)
#include "FileAccessPromptTest.moc"
