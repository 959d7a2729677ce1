#include "ui/updates/UpdatePanel.h"

#include "ui/layout/Layouts.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "ui/style/GlassPalette.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace loomia {

namespace {

constexpr int panelWidth = 420;
constexpr int textWidth = 372;
constexpr int leastHeight = 150;

// A label wraps at spaces only: a word wider than the text column (a long
// version without spaces) would be cut off.  Such words get zero-width
// spaces, where the wrap may break them; screen readers get the text as written.
void setWrappingText(QLabel* label, const QString& text) {
    const QFontMetrics metrics(label->font());
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) <= textWidth) {
            continue;
        }
        QString breakable;
        for (const QChar c : std::as_const(word)) {
            if (!breakable.isEmpty()) {
                breakable += QChar(0x200B);
            }
            breakable += c;
        }
        word = breakable;
    }
    label->setText(words.join(QLatin1Char(' ')));
    label->setAccessibleName(text);
}

} // namespace

OfflineNotesView::OfflineNotesView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant OfflineNotesView::loadResource(int, const QUrl&) {
    ++refused_;
    return {};
}

UpdatePanel::UpdatePanel(const Content& content, QWidget* parent)
    : QDialog(parent), heading_(label(content.heading, LabelStyle{.wrap = true})),
      message_(label(content.message, LabelStyle{.wrap = true})) {
    setWindowTitle(content.title);
    setAutoFillBackground(true);
    // Titled and closable only: a minimised update window would leave its
    // session without a way back (the about page's check button waits for it).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* stack = column(this, 16, QMargins(24, 24, 24, 20));
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    heading_->setFont(textFont(18, QFont::Bold));
    heading_->setFixedWidth(textWidth);
    setWrappingText(heading_, content.heading);
    message_->setFont(textFont(13));
    message_->setFixedWidth(textWidth);
    setWrappingText(message_, content.message);
    stack->addWidget(heading_);
    stack->addWidget(message_);
    if (content.progressing) {
        progress_ = new GlassArchiveProgressStyle(GlassPalette::goldOrange());
        progress_->setFraction(std::nullopt);
        stack->addWidget(progress_);
    }
    if (content.releaseNotes) {
        notes_ = new OfflineNotesView;
        notes_->setFixedHeight(210);
        stack->addWidget(notes_);
    }
    stacked_ = content.buttons.size() >= 3;
    QBoxLayout* buttonRow = stacked_ ? static_cast<QBoxLayout*>(column(stack, 10)) : row(stack, 10);
    for (std::size_t i = 0; i < content.buttons.size(); ++i) {
        auto* button = new QPushButton(content.buttons[i]);
        // Return presses the first button, whichever has the focus.
        button->setDefault(i == 0);
        button->setAutoDefault(i == 0);
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (chosen) {
                chosen(int(i));
            }
        });
        buttonRow->addWidget(button, 0, Qt::AlignLeft);
        buttons_.push_back(button);
    }
    if (!stacked_) {
        buttonRow->addStretch();
    }
    stack->addStretch();
    const int height = std::max(stack->sizeHint().height() - 44 + 48, leastHeight);
    setFixedSize(panelWidth, height);
}

void UpdatePanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (closeRequested) {
        closeRequested();
    }
}

void UpdatePanel::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isVisible() &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        // After the window system has finished the change it announced.
        QTimer::singleShot(0, this, [this] {
            setWindowState(Qt::WindowNoState);
            show();
            raise();
            activateWindow();
        });
    }
}

void UpdatePanel::reject() {
    // Escape does not close an update window: only its buttons and the close button answer.
}

} // namespace loomia
