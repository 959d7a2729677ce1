// The main window without a mouse: Tab goes through the controls in the
// order a person reads them, Return presses the focused one, and the focused
// control shows it.
#include "PreviewModel.h"
#include "support/Pixels.h"
#include "support/Settle.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ContentView.h"
#include "ui/main/DropZone.h"
#include "ui/main/FileList.h"
#include "ui/main/FormatCard.h"
#include "ui/main/LanguageSwitch.h"
#include "ui/main/MenuButton.h"
#include "ui/main/Sidebar.h"
#include "ui/main/SidebarEntry.h"
#include "ui/main/WorkArea.h"
#include "ui/picker/OrangeMenuPicker.h"
#include "ui/style/GlassPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace loomia;

namespace {

enum class Control { sidebarEntry, menuButton, languageSegment, chooseButton, formatPopup };

struct Window {
    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    ContentView view{preview.model()};

    QMenu menu;

    Window() {
        menu.addAction(QStringLiteral("Über Loomia"));
        view.menuButton()->setMenu(&menu);
        model.files.set({"/tmp/Bericht.pdf"});
        model.packDestination.set(std::filesystem::path("/tmp"));
        view.resize(800, 1400);
        view.show();
        view.activateWindow();
    }
    QWidget* control(Control which) const {
        switch (which) {
        case Control::sidebarEntry:
            return view.sidebar()->modeEntry(1);
        case Control::menuButton:
            return view.menuButton();
        case Control::languageSegment:
            return view.languageSwitch()->segment(1);
        case Control::chooseButton:
            return view.workArea()->dropZone()->chooseButton();
        case Control::formatPopup:
            return view.workArea()->formatCard()->formatPicker()->control();
        }
        return nullptr;
    }
};

bool near(const QColor& color, const QColor& expected) {
    return std::abs(color.red() - expected.red()) <= 16 && std::abs(color.green() - expected.green()) <= 16 &&
           std::abs(color.blue() - expected.blue()) <= 16;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void returnPressesTheFocusedButton_data() {
        QTest::addColumn<Control>("control");
        QTest::newRow("sidebar entry") << Control::sidebarEntry;
        QTest::newRow("menu button") << Control::menuButton;
        QTest::newRow("language segment") << Control::languageSegment;
        QTest::newRow("glass button") << Control::chooseButton;
        QTest::newRow("orange popup") << Control::formatPopup;
    }
    void returnPressesTheFocusedButton() {
        QFETCH(Control, control);
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.view));
        test::settle();
        QWidget* focused = window.control(control);
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasFocus());
        // The menu button's menu runs modally: seen and closed from inside.
        bool menuShown = false;
        QTimer::singleShot(100, &window.menu, [&window, &menuShown] {
            menuShown = window.menu.isVisible();
            window.menu.close();
        });
        QTest::keyClick(focused, Qt::Key_Return);
        switch (control) {
        case Control::sidebarEntry:
            QCOMPARE(window.model.mode.get(), Mode::unpack);
            break;
        case Control::menuButton:
            QTRY_VERIFY(menuShown);
            break;
        case Control::languageSegment:
            QCOMPARE(window.model.language.get(), std::string("en"));
            break;
        case Control::chooseButton:
            QCOMPARE(window.preview.openPanels(), 1);
            break;
        case Control::formatPopup: {
            QMenu* menu = window.view.workArea()->formatCard()->formatPicker()->control()->menu();
            QTRY_VERIFY(menu->isVisible());
            menu->close();
            break;
        }
        }
    }

    // The focused control draws the window's gold contour, thicker, along
    // its edge (on the orange popup too); without focus it has none.
    void theFocusedControlShowsIt_data() {
        QTest::addColumn<Control>("control");
        QTest::newRow("sidebar entry") << Control::sidebarEntry;
        QTest::newRow("menu button") << Control::menuButton;
        QTest::newRow("language segment") << Control::languageSegment;
        QTest::newRow("orange popup") << Control::formatPopup;
    }
    void theFocusedControlShowsIt() {
        QFETCH(Control, control);
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.view));
        test::settle();
        QWidget* shown = window.control(control);
        const int middle = shown->height() / 2;
        const QColor gold = GlassPalette::goldOrange();
        for (const qreal scale : {1.0, 2.0}) {
            window.view.sidebar()->modeEntry(0)->setFocus(Qt::TabFocusReason);
            const QImage plain = test::renderWidget(*shown, scale);
            QVERIFY(!near(plain.pixelColor(int(1.5 * scale), int(middle * scale)), gold));
            shown->setFocus(Qt::TabFocusReason);
            const QImage focused = test::renderWidget(*shown, scale);
            QVERIFY(near(focused.pixelColor(int(1.5 * scale), int(middle * scale)), gold));
        }
    }

    // The menu button's hover ground shows while the pointer is over it and
    // goes when its menu, opened there, is closed with Escape after the
    // pointer moved away (no leave event comes then).
    void theMenuButtonsHoverGoesWithItsMenu() {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.view));
        test::settle();
        MenuButton& button = *window.view.menuButton();
        const auto ground = [&button] {
            const QImage image = test::renderWidget(button, 1.0);
            return image.pixelColor(4, button.height() / 2).alpha() > 0;
        };
        QCursor::setPos(button.mapToGlobal(button.rect().center()));
        QTest::mouseMove(&button, button.rect().center());
        QTRY_VERIFY(ground());
        QTimer::singleShot(100, &window.menu, [&window, &button] {
            QCursor::setPos(button.mapToGlobal(QPoint(-200, 300)));
            QTest::keyClick(&window.menu, Qt::Key_Escape);
        });
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QTRY_VERIFY(!window.menu.isVisible());
        QVERIFY(!ground());
    }

    // The ring follows the keyboard: the control the window focuses when it
    // opens shows none, Tab shows it, and a click (on a control that takes no
    // focus, so the focus stays) takes it away again.
    void theRingFollowsTheKeyboard() {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.view));
        test::settle();
        const QColor gold = GlassPalette::goldOrange();
        const auto ringed = [&](QWidget* entry) {
            const QImage image = test::renderWidget(*entry, 1.0);
            return near(image.pixelColor(1, entry->height() / 2), gold);
        };
        QWidget* first = window.view.sidebar()->modeEntry(0);
        QWidget* second = window.view.sidebar()->modeEntry(1);
        QTest::mouseClick(window.view.languageSwitch()->segment(0), Qt::LeftButton);
        first->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(first->hasFocus());
        QVERIFY(!ringed(first));
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(ringed(second));
        QTest::mouseClick(window.view.sidebar()->modeEntry(2), Qt::LeftButton);
        QVERIFY(second->hasFocus());
        QVERIFY(!ringed(second));
    }

    // From the first sidebar entry, Tab goes down the sidebar, then to the
    // language switch and down the page to the button that starts the job,
    // and round again.
    void tabFollowsTheReadingOrder() {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.view));
        test::settle();
        QWidget* first = window.view.sidebar()->modeEntry(0);
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited{first};
        for (;;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == first || visited.size() > 60) {
                break;
            }
            visited << QApplication::focusWidget();
        }
        const Sidebar* sidebar = window.view.sidebar();
        QList<QWidget*> entries;
        for (int index = 0; index < 4; ++index) {
            entries << sidebar->modeEntry(index);
        }
        entries << sidebar->settingsEntry() << sidebar->infoEntry();
        QCOMPARE(visited.mid(0, entries.size()), entries);
        // (The file list's own keyboard handling is not checked here.)
        QList<QWidget*> page;
        for (QWidget* widget : visited.mid(entries.size())) {
            if (!window.view.workArea()->fileList()->isAncestorOf(widget)) {
                page << widget;
            }
        }
        const LanguageSwitch* language = window.view.languageSwitch();
        QCOMPARE(page.mid(0, 3),
                 (QList<QWidget*>{window.view.menuButton(), language->segment(0), language->segment(1)}));
        // Every stop is a control a screen reader can name: no page takes
        // a stop of its own.
        for (QWidget* stop : visited) {
            QVERIFY2(!qobject_cast<QScrollArea*>(stop), stop->metaObject()->className());
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(stop);
            QVERIFY2(named && !named->text(QAccessible::Name).isEmpty(), stop->metaObject()->className());
        }
        // Down the page, row by row, left to right within a row.
        for (int index = 1; index < page.size(); ++index) {
            const QPoint before = page[index - 1]->mapTo(&window.view, QPoint());
            const QPoint after = page[index]->mapTo(&window.view, QPoint());
            QVERIFY2(after.y() > before.y() + 4 ||
                         (std::abs(after.y() - before.y()) <= 4 && after.x() > before.x()),
                     qPrintable(page[index]->metaObject()->className()));
        }
        for (QWidget* needed : {window.control(Control::chooseButton), window.control(Control::formatPopup),
                                static_cast<QWidget*>(window.view.actionBar()->primaryButton())}) {
            QVERIFY(page.contains(needed));
        }
        QCOMPARE(page.back(), window.view.actionBar()->primaryButton());
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
