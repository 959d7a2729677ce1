// What a person sees of the platform dialogs: the alert's texts and buttons,
// and the open panel that takes files and folders together.
#include "platform/qt/QtAlertPresenter.h"
#include "platform/qt/QtFileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The panel tests queue their checks with QTimer::singleShot(0, ...), which fires only once open()
// is running the dialog's modal loop.
class QtPlatformDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void alertIsWindowModalAndAnswersOnce() {
        QWidget window;
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        loomia::QtAlertPresenter presenter(&window);
        QVERIFY(presenter.hasWindow());
        // Before present, no sheet is shown.
        QVERIFY(!presenter.windowShowsSheet());

        int answers = 0;
        bool confirmed = false;
        // The texts are title, informative text, confirm label and cancel label, matching the
        // checks below. The callback gets true when confirm is pressed.
        presenter.present(
            {"Zugriff erlauben", "Loomia kann nicht zugreifen:\n\n/x", "Ordner öffnen", "Abbrechen"},
            [&](bool ok) {
                ++answers;
                confirmed = ok;
            });
        // The box is created as a child of window, so findChild reaches it.
        QMessageBox* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), QString("Zugriff erlauben"));
        QVERIFY(box->informativeText().contains("/x"));
        QVERIFY(presenter.windowShowsSheet());

        QPushButton* confirm = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Ordner öffnen") {
                confirm = qobject_cast<QPushButton*>(button);
            }
        }
        QVERIFY(confirm);
        // Exactly two buttons: confirm and cancel.
        QCOMPARE(box->buttons().size(), 2);
        confirm->click();
        // The answer can arrive through the event loop, so this waits; answers staying at 1 shows
        // the callback ran once.
        QTRY_COMPARE(answers, 1);
        QVERIFY(confirmed);
        // windowShowsSheet turns false once the box has closed.
        QTRY_VERIFY(!presenter.windowShowsSheet());
    }

    void noWindowMeansNoAlert() {
        // With no window there is nothing to attach an alert to, and hasWindow reports that.
        loomia::QtAlertPresenter presenter(nullptr);
        QVERIFY(!presenter.hasWindow());
    }

    void openPanelTakesFilesAndFoldersTogether() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Fotos"));
        QFile file(dir.filePath("Bericht.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Zero delay runs this lambda only after dialogs.open has entered its modal loop, so the
        // dialog is the activeModalWidget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Packen"));
            // loomiaMessage is the object name of the label that holds the message text.
            auto* message = dialog->findChild<QLabel*>("loomiaMessage");
            QVERIFY(message);
            QCOMPARE(message->text(), QString("Dateien und Ordner zum Packen auswählen"));
            // It picks files too: its name field and type filter say so.
            QCOMPARE(dialog->labelText(QFileDialog::FileName), QString("Name:"));
            // fileTypeCombo and listView are object names of QFileDialog's own widgets.
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            QCOMPARE(types->currentText(), QString("Dateien und Ordner"));
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            QVERIFY(view);
            // The folder listing fills in later; Fotos and Bericht.pdf make two rows.
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
            // Selecting both rows confirms one folder and one file together.
            view->selectAll();
            auto* confirm = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QCOMPARE(confirm->text(), QString("Auswählen"));
            confirm->click();
        });
        loomia::QtFileDialogs dialogs;
        const auto chosen = dialogs.open({.title = "Packen",
                                          .prompt = "Auswählen",
                                          .message = "Dateien und Ordner zum Packen auswählen",
                                          .itemsName = "Dateien und Ordner",
                                          .chooseFiles = true,
                                          .chooseFolders = true,
                                          .multiple = true,
                                          .startFolder = dir.path().toStdString()});
        // open gives no value when cancelled, and a list of paths when confirmed.
        QVERIFY(chosen);
        QCOMPARE(chosen->size(), std::size_t(2));
        std::vector<std::string> names;
        for (const auto& path : *chosen) {
            names.push_back(path.filename().string());
        }
        // Sorted, so the checks do not depend on the order in which the dialog returns its
        // selection.
        std::sort(names.begin(), names.end());
        QCOMPARE(names[0], std::string("Bericht.pdf"));
        QCOMPARE(names[1], std::string("Fotos"));
    }

    // Files and folders chosen with the keyboard alone: the path typed into
    // the name field, then Return.
    void openPanelTakesATypedPath_data() {
        // Each row gives the text typed and the path expected; '@' is replaced with the temporary
        // folder's path once it exists.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("file by name") << "Bericht.pdf"
                                      << "@/Bericht.pdf";
        QTest::newRow("file by path") << "@/Fotos/Strand.jpg"
                                      << "@/Fotos/Strand.jpg";
        // A path through .. is expected back normalised, since the result goes through
        // QDir::cleanPath before the comparison.
        QTest::newRow("file elsewhere") << "@/Fotos/../Bericht.pdf"
                                        << "@/Bericht.pdf";
        QTest::newRow("folder by name") << "Fotos"
                                        << "@/Fotos";
        QTest::newRow("folder by path") << "@/Fotos"
                                        << "@/Fotos";
    }
    void openPanelTakesATypedPath() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Fotos"));
        // Opening for writing creates each file empty, and QFile's destructor closes it.
        for (const char* name : {"Bericht.pdf", "Fotos/Strand.jpg"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        typed.replace('@', dir.path());
        chosen.replace('@', dir.path());

        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
            // Typing goes to whichever widget has focus when the dialog opens.
            QWidget* field = QApplication::focusWidget();
            QVERIFY(field);
            QTest::keyClicks(field, typed);
            // One Return, also while the completion list shows (it takes the
            // keys then, as the window system hands them to a popup).
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : QApplication::focusWidget(), Qt::Key_Return);
            // If Return did not close the dialog, rejecting it ends the modal loop, so open
            // returns and the checks below fail instead of hanging.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        loomia::QtFileDialogs dialogs;
        const auto result = dialogs.open({.title = "Packen",
                                          .prompt = "Auswählen",
                                          .chooseFiles = true,
                                          .chooseFolders = true,
                                          .multiple = true,
                                          .startFolder = dir.path().toStdString()});
        QVERIFY(result);
        // Exactly one path is chosen.
        QCOMPARE(result->size(), std::size_t(1));
        QCOMPARE(QDir::cleanPath(QString::fromStdString(result->front().string())), chosen);
    }

    void cancelledPanelGivesNothing() {
        // Rejects the panel as soon as it is the active modal widget.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->reject();
        });
        loomia::QtFileDialogs dialogs;
        // A folder-only panel; rejecting it makes open return no value.
        QVERIFY(
            !dialogs.open({.title = "Zielordner zum Packen", .chooseFiles = false, .chooseFolders = true}));
    }
};

QTEST_MAIN(QtPlatformDialogsTest)
#include "QtPlatformDialogsTest.moc"
