#include "ui/main/LogSection.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/ReturnPress.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/ScrollBars.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

namespace loomia {

namespace {

constexpr qreal frameRadius = 10;

// The log's frame: it shows the focus ring while Tab has put the keyboard
// in the log's text (which is read, selected and copied from there).
class LogFrame final : public WorkCard {
public:
    LogFrame() : WorkCard(nullptr, frameRadius) {}

    void watch(QWidget& text) {
        text_ = &text;
        text.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            update();
        }
        return false;
    }
    void paintEvent(QPaintEvent* event) override {
        WorkCard::paintEvent(event);
        if (text_) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            FocusRing::paint(painter, *text_, rect(), frameRadius);
        }
    }

private:
    QWidget* text_ = nullptr;
};

} // namespace

LogSection::LogSection(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_), save_(new CompatibleGlassButton),
      clear_(new CompatibleGlassButton), disclosure_(new QToolButton), frame_(new LogFrame),
      text_(new QPlainTextEdit) {
    auto* stack = column(this, 16);
    auto* buttons = row(stack, 12);
    buttons->addStretch();
    save_->setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), GlassPalette::primaryText()));
    clear_->setIcon(SymbolIcon::icon(QStringLiteral("trash"), GlassPalette::primaryText()));
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    connect(save_, &QAbstractButton::clicked, this, [this] { model_->saveLog(); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_->clearLog(); });

    auto* group = column(stack, 8);
    disclosure_->setCheckable(true);
    pressWithReturn(*disclosure_);
    disclosure_->setChecked(false); // closed each time the window's view is built
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    disclosure_->setFont(textFont(TextStyle::body));
    // A disclosure title, not a button face: no panel behind it, open or closed.
    disclosure_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    group->addWidget(disclosure_, 0, Qt::AlignLeft);
    frame_->setFixedHeight(180);
    auto* inside = column(frame_, 0, QMargins(2, 2, 2, 2));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A read-only log keeps no undo history of its appends.
    text_->setUndoRedoEnabled(false);
    text_->setFont(monospacedFont(11));
    text_->setFrameShape(QFrame::NoFrame);
    useOverlayScrollBars(*text_);
    text_->document()->setDocumentMargin(12);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    static_cast<LogFrame*>(frame_)->watch(*text_);
    inside->addWidget(text_);
    group->addWidget(frame_);
    frame_->setVisible(false);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        frame_->setVisible(open);
        refreshLog();
    });

    logPace_.setSingleShot(true);
    connect(&logPace_, &QTimer::timeout, this, &LogSection::refreshLog);
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->language, &model_->busy})) {
            refreshTexts();
        }
        if (changed.contains(model_->log)) {
            paceLog();
        }
    });
    refreshTexts();
    refreshLog();
}

void LogSection::refreshTexts() {
    const ArchiveModel& model = *model_;
    save_->setText(UiText::tr(model, "Protokoll speichern …"));
    clear_->setText(UiText::tr(model, "Protokoll löschen"));
    disclosure_->setText(UiText::tr(model, "Protokoll"));
    text_->setAccessibleName(disclosure_->text());
    save_->setEnabled(!model.busy.get());
    clear_->setEnabled(!model.busy.get());
}

void LogSection::paceLog() {
    // A closed log takes in nothing (see refreshLog); opening it refreshes.
    if (logPace_.isActive() || !disclosure_->isChecked()) {
        return;
    }
    const qint64 since = lastLog_.isValid() ? lastLog_.elapsed() : logPace;
    if (since >= logPace) {
        refreshLog();
    } else {
        logPace_.start(static_cast<int>(logPace - since));
    }
}

void LogSection::refreshLog() {
    lastLog_.start();
    // A closed log takes in nothing: a busy tool's thousands of lines a
    // second would cost the main thread for a text nobody sees.  Opening
    // brings it up to date.
    if (!disclosure_->isChecked()) {
        return;
    }
    const std::string& log = model_->log.get();
    if (log == shown_) {
        return;
    }
    QTextCursor cursor(text_->document());
    if (log.size() > shown_.size() && log.compare(0, shown_.size(), shown_) == 0) {
        // Only grown: append the new tail where the text ends.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(qs(std::string_view(log).substr(shown_.size())));
    } else if (const std::optional<std::size_t> kept = keptFrom(shown_, log)) {
        // Cut to its size limit: the heading stays, the oldest lines go and
        // the new ones follow, instead of laying out all of it again.
        const std::size_t heading = ArchiveModel::heading.size();
        cursor.setPosition(static_cast<int>(qs(std::string_view(shown_).substr(0, heading)).size()));
        cursor.setPosition(static_cast<int>(qs(std::string_view(shown_).substr(0, *kept)).size()),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(qs(std::string_view(log).substr(heading + shown_.size() - *kept)));
    } else {
        text_->setPlainText(qs(log));
    }
    shown_ = log;
}

std::optional<std::size_t> LogSection::keptFrom(std::string_view shown, std::string_view log) {
    const std::string_view heading = ArchiveModel::heading;
    if (!shown.starts_with(heading) || !log.starts_with(heading)) {
        return std::nullopt;
    }
    // The log is the heading, then a tail of the shown text from some offset,
    // then what came since.  Any offset where the shown rest matches the
    // log's start gives the same text; the first is taken.
    const std::string_view kept = log.substr(heading.size());
    const std::size_t probe = std::min<std::size_t>(kept.size(), 128);
    if (probe == 0) {
        return std::nullopt;
    }
    const auto matches = [&](std::size_t from) {
        const std::string_view rest = shown.substr(from);
        // Not inside a character's UTF-8 bytes, and the whole rest matches.
        return (static_cast<unsigned char>(shown[from]) & 0xC0) != 0x80 && rest.size() <= kept.size() &&
               kept.starts_with(rest);
    };
    for (std::size_t from = shown.find(kept.substr(0, probe), heading.size()); from != std::string_view::npos;
         from = shown.find(kept.substr(0, probe), from + 1)) {
        if (matches(from)) {
            return from;
        }
    }
    // A rest shorter than the probe.
    for (std::size_t from = std::max(heading.size(), shown.size() - std::min(shown.size(), probe - 1));
         from < shown.size(); ++from) {
        if (matches(from)) {
            return from;
        }
    }
    return std::nullopt;
}

} // namespace loomia
