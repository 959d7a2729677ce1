#include "ui/style/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace loomia {

namespace {

const char* const style = R"(
QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px 4px 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 4px 2px 4px; }
QScrollBar::handle { background: rgba(255, 255, 255, 0.28); border-radius: 3px; }
QScrollBar::handle:hover { background: rgba(255, 255, 255, 0.45); }
QScrollBar::handle:vertical { min-height: 28px; margin: 0 1px; }
QScrollBar::handle:horizontal { min-width: 28px; margin: 1px 0; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

} // namespace

void useOverlayScrollBars(QAbstractScrollArea& area) {
    area.verticalScrollBar()->setStyleSheet(QString::fromLatin1(style));
    area.horizontalScrollBar()->setStyleSheet(QString::fromLatin1(style));
}

} // namespace loomia
