#include "ui/components/AlertLook.h"

#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QMessageBox>

namespace loomia {

namespace {

// The text column of an alert: a little wider than a system alert's.
constexpr int textWidth = 320;

} // namespace

void giveAlertLook(QMessageBox& box) {
    // QMessageBox's own labels, by the names it gives them.
    if (auto* title = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        title->setFont(textFont(TextStyle::headline));
        title->setTextFormat(Qt::PlainText);
        title->setMinimumWidth(textWidth);
    }
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setFont(textFont(TextStyle::body));
        informative->setTextFormat(Qt::PlainText);
        informative->setMinimumWidth(textWidth);
    }
}

} // namespace loomia
