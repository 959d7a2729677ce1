// The orange choice control: its width rule, when it rebuilds its menu, how
// it looks when disabled and through which binding a pick is written.
#include "ui/picker/OrangeMenuPicker.h"
#include "support/Pixels.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QtMath>

using namespace loomia;

namespace {

using Picker = OrangeMenuPicker<int>;

// Builds a Selection whose getter reads and whose setter writes the given int by reference, so the
// int must outlive the picker; tests change the int and then call refresh to make the bound value
// move.
Picker::Selection fixedAt(int& value) {
    return {[&value] { return value; }, [&value](const int& picked) { value = picked; }};
}

// Measures text in the control's own label font, the same font the width rule uses, so the
// expected widths here can be compared exactly.
qreal measured(const QString& text) {
    return QFontMetricsF(OrangePopUpControl::labelFont()).horizontalAdvance(text);
}

// The largest premultiplied blue in `area`: only the white title and
// chevrons carry blue (the fill is orange without any), so this is their
// strength independent of how much of a pixel a glyph covers.
int whiteStrength(const QImage& image, const QRect& area) {
    // Starting at 0 means an empty area, or one wholly outside the image, reports 0, which the
    // clipping test relies on.
    int strongest = 0;
    // Clipping to the image keeps pixelColor inside its bounds when an area reaches past the edge.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // Weighting blue by alpha turns it into its premultiplied strength; for example, white
            // at alpha 0.5 gives about 128.
            strongest = std::max(strongest, qRound(color.blueF() * color.alphaF() * 255));
        }
    }
    return strongest;
}

} // namespace

class OrangeMenuPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rule takes the larger of minimum width + 20 and measured label width + 40.
    void theButtonIsAsWideAsTheLargerRule() {
        // A short label: minimum width + 20 wins.
        int value = 1;
        Picker picker(QStringLiteral("Stufe"), fixedAt(value),
                      {{1, QStringLiteral("Ab")}, {2, QString(64, 'W')}});
        QVERIFY(measured("Ab") + 40 < 128);
        QCOMPARE(picker.controlWidth(), 128.0);
        QCOMPARE(picker.control()->width(), 128);
        // The height stays 26 whatever the label.
        QCOMPARE(picker.control()->height(), 26);

        // A long label: its measured width + 40.
        value = 2;
        // Changing value alone changes nothing; the getter is only read again here.
        picker.refresh();
        const qreal wide = measured(QString(64, 'W')) + 40;
        QVERIFY(wide > 128);
        QCOMPARE(picker.controlWidth(), wide);
        // The widget gets the ceiling of the fractional width so the label is not cut by rounding
        // down.
        QCOMPARE(picker.control()->width(), qCeil(wide));

        // A larger minimum width counts too.
        QCOMPARE(OrangeMenuPickerBase::controlWidth(QStringLiteral("Ab"), 150), 170.0);
    }

    void aSelectionOfNoOptionKeepsTheShownItem() {
        int value = 2;
        Picker picker(QStringLiteral("Stufe"), fixedAt(value),
                      {{1, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei mit langem Namen, lang")}});
        // Value 2 is the second option, so index 1 is shown.
        QCOMPARE(picker.control()->selectedIndex(), 1);
        value = 9;
        // Value 9 matches no option, so the selection stays where it was.
        picker.refresh();
        QCOMPARE(picker.control()->selectedIndex(), 1);
        // The width no longer follows the still-shown long item and falls back to the minimum
        // rule.
        QCOMPARE(picker.controlWidth(), 128.0); // the empty label's width

        // A fresh list with no matching value shows its first item.
        picker.setInputs(QStringLiteral("Stufe"), fixedAt(value), {{3, QStringLiteral("Drei")}});
        // With a new list and no match, index 0 is shown.
        QCOMPARE(picker.control()->selectedIndex(), 0);
    }

    void theMenuIsRebuiltOnlyWhenTheLabelsChange() {
        int value = 1;
        const std::vector<Picker::Option> options{{1, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei")}};
        Picker picker(QStringLiteral("Stufe"), fixedAt(value), options);
        OrangePopUpControl& control = *picker.control();
        // Construction builds the items exactly once.
        QCOMPARE(control.itemRebuilds(), 1);
        // Keeping the action pointers shows later that the same QAction objects are reused, not
        // just equal texts.
        QList<QAction*> before = control.menu()->actions();

        // A new title with unchanged labels must not rebuild the menu.
        picker.setInputs(QStringLiteral("Anderer Titel"), fixedAt(value), options);
        value = 2;
        picker.refresh();
        QCOMPARE(control.itemRebuilds(), 1);
        QCOMPARE(control.menu()->actions(), before);
        QCOMPARE(control.selectedIndex(), 1);

        // Other values under the same labels keep the items too.
        picker.setInputs(QStringLiteral("Stufe"), fixedAt(value),
                         {{7, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei")}});
        // Only the list of labels decides a rebuild; the changed value 7 does not.
        QCOMPARE(control.itemRebuilds(), 1);

        picker.setInputs(QStringLiteral("Stufe"), fixedAt(value),
                         {{2, QStringLiteral("Zwei")}, {1, QStringLiteral("Eins")}});
        // Reordering the labels rebuilds, and the selection follows value 2 to its new index 0.
        QCOMPARE(control.itemRebuilds(), 2);
        QCOMPARE(control.items(), QStringList({"Zwei", "Eins"}));
        QCOMPARE(control.selectedIndex(), 0);
        picker.setInputs(QStringLiteral("Stufe"), fixedAt(value),
                         {{2, QStringLiteral("Zwei!")}, {1, QStringLiteral("Eins")}});
        // One changed character in a label is enough to rebuild.
        QCOMPARE(control.itemRebuilds(), 3);
    }

    void aPickIsWrittenThroughTheNewestBinding() {
        int first = 1;
        int second = 1;
        Picker picker(QStringLiteral("Stufe"), fixedAt(first),
                      {{1, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei")}});
        picker.setInputs(QStringLiteral("Stufe"), fixedAt(second),
                         {{1, QStringLiteral("Eins")}, {5, QStringLiteral("Fünf")}});
        // The second action carries value 5, so the option's value is written, not its index.
        picker.control()->menu()->actions().at(1)->trigger();
        QCOMPARE(second, 5);
        // The replaced binding is never written again.
        QCOMPARE(first, 1);

        // An index outside the options changes nothing.
        Q_EMIT picker.control()->activated(2);
        // Index 2 lies past the two options, and -1 lies before them; both are ignored.
        Q_EMIT picker.control()->activated(-1);
        QCOMPARE(second, 5);
    }

    // The menu opens on the chosen item, highlighted, so Down and Return
    // pick the next one (not the first of the list).
    void theMenuOpensOnTheChosenItem() {
        int level = 2;
        Picker picker(
            QStringLiteral("Stufe"), fixedAt(level),
            {{1, QStringLiteral("Eins")}, {2, QStringLiteral("Zwei")}, {3, QStringLiteral("Drei")}});
        // The picker must be shown and active for key events to reach the control.
        picker.show();
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        OrangePopUpControl& control = *picker.control();
        // Focus lets Space open the menu.
        control.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&control, Qt::Key_Space);
        QMenu& menu = *control.menu();
        // The menu may appear only after events are processed, so this polls.
        QTRY_VERIFY(menu.isVisible());
        // Level 2 is option index 1, so that item is already active.
        QCOMPARE(menu.activeAction(), menu.actions().at(1));
        QTest::keyClick(&menu, Qt::Key_Down);
        QCOMPARE(menu.activeAction(), menu.actions().at(2));
        QTest::keyClick(&menu, Qt::Key_Return);
        // The pick may be written only after the menu closes, so this polls.
        QTRY_COMPARE(level, 3);
    }

    void theTitleNamesTheButtonShownOrNot() {
        int value = 1;
        Picker shown(QStringLiteral("Format"), fixedAt(value), {{1, QStringLiteral("RAR")}});
        QCOMPARE(shown.titleLabel()->text(), "Format");
        QCOMPARE(shown.control()->accessibleName(), "Format");

        // Passing false leaves out the title label, yet the title still names the control for
        // accessibility.
        Picker hidden(QStringLiteral("Format"), fixedAt(value), {{1, QStringLiteral("RAR")}}, false);
        QVERIFY(!hidden.titleLabel());
        QVERIFY(hidden.findChildren<QLabel*>().isEmpty());
        QCOMPARE(hidden.control()->accessibleName(), "Format");
        hidden.setInputs(QStringLiteral("Archivformat"), fixedAt(value), {{1, QStringLiteral("RAR")}});
        // setInputs updates the accessible name even without a visible label.
        QCOMPARE(hidden.control()->accessibleName(), "Archivformat");
    }

    void disablingFadesFillChevronsAndTitle() {
        int value = 1;
        Picker picker(QStringLiteral("Stufe"), fixedAt(value), {{1, QStringLiteral("Normal")}});
        OrangePopUpControl& control = *picker.control();
        // The width locates the chevrons, which sit at the right edge.
        const int w = control.width();
        const QImage on = test::renderWidget(control);
        // Disabling the picker must carry down to its control.
        picker.setEnabled(false);
        QVERIFY(!control.isEnabled());
        const QImage off = test::renderWidget(control);

        // The fill left of the title: opaque orange, then at 0.45.
        const QColor fillOn = on.pixelColor(5, 13);
        const QColor fillOff = off.pixelColor(5, 13);
        QCOMPARE(fillOn.alpha(), 255);
        // 0.45 × 255 rounds to 115, and a difference of up to 2 is allowed.
        QVERIFY(std::abs(fillOff.alpha() - qRound(0.45 * 255)) <= 2);
        QVERIFY(test::looksGold(fillOn));
        QCOMPARE(fillOn.red(), 255);
        // The opaque fill is orange with red 255 and green near 153.
        QVERIFY(std::abs(fillOn.green() - 153) <= 1);

        // Chevrons and title at 0.6 of their strength.
        const QRect chevrons(w - 16, 3, 9, 20);
        const QRect title(10, 0, w - 42, 26);
        for (const QRect& area : {chevrons, title}) {
            // Comparing each area with its own enabled strength cancels glyph coverage and leaves
            // only the fade factor.
            const double ratio = double(whiteStrength(off, area)) / whiteStrength(on, area);
            QVERIFY2(std::abs(ratio - 0.6) < 0.03, qPrintable(QString::number(ratio)));
        }
    }

    void aLongTitleIsClippedBeforeTheChevrons() {
        int value = 1;
        Picker picker(QStringLiteral("Stufe"), fixedAt(value), {{1, QString(40, 'W')}});
        OrangePopUpControl& control = *picker.control();
        // A fixed 120 pixels overrides the width rule so the 40-W label cannot fit.
        control.setFixedWidth(120);
        const QImage image = test::renderWidget(control);
        // The title band runs from x = 10 up to 97.
        QVERIFY(whiteStrength(image, QRect(10, 0, 120 - 32, 26)) > 200);
        QCOMPARE(whiteStrength(image, QRect(0, 0, 10, 26)), 0);
        // The strip from 98 to 103, between the clipped title and the chevrons, must stay free of
        // white.
        QCOMPARE(whiteStrength(image, QRect(120 - 32 + 10, 0, 120 - 16 - (120 - 32 + 10), 26)), 0);
        // The chevrons start at 104 and are still drawn in full.
        QVERIFY(whiteStrength(image, QRect(120 - 16, 3, 9, 20)) > 200);
    }
};

QTEST_MAIN(OrangeMenuPickerTest)
#include "OrangeMenuPickerTest.moc"
