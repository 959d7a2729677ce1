/*
 * Builds the compact progress window's single glass card and keeps it in step with the shared
 * archive model. The constructor assembles every row once. Each model change then runs refresh,
 * which sets the texts, shows or hides rows for the current phase (running, asking for a password,
 * finished, failed), fixes the view's height and emits heightChanged so the window can follow.
 * User input reaches the model only through its operations and the two password entries. A
 * one-second timer, running only while the view is shown, redraws the remaining time between model
 * changes.
 */
#include "ui/compact/CompactProgressView.h"

#include "model/ArchiveModel.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/GlassCard.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/components/RoundedTextField.h"
#include "ui/layout/Layouts.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/ScrollBars.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/TextStyles.h"
#include "ui/style/WindowMeasures.h"
#include "ui/text/UiText.h"
#include "ui/window/CompactWindowControls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cmath>

namespace loomia {

namespace {

// The card insets are padding on every side, plus topInset above the first row, which leaves room
// for the window controls placed at the top left.
constexpr int padding = 14;
constexpr int topInset = 24;
constexpr int rowSpacing = 10;
// The highest the error text area grows before its text scrolls.
constexpr int errorScrollLimit = 74;
constexpr int smallControlHeight = 22;
constexpr int defaultSpacing = 8;

// Secondary texts of the compact window: the primary white at 0.75.
QColor dimmed() {
    return QColor::fromRgbF(1, 1, 1, 0.75f);
}

QLabel* textLabel(qreal pixels, QColor color, bool wrap, QFont::Weight weight = QFont::Normal) {
    QLabel* result = label(QString(), LabelStyle{.color = color, .wrap = wrap});
    result->setFont(textFont(pixels, weight));
    return result;
}

template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// setVisible is called only when the state differs (isHidden equal to the wanted shown state means
// a mismatch), so a refresh that changes nothing sends no show or hide events.
void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

// The application icon, 38 by 38 in a continuous rounded square of 9.
class HeaderIcon final : public QWidget {
public:
    HeaderIcon() { setFixedSize(38, 38); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Clipping to the rounded square before drawing gives the image its rounded corners; the
        // image is stretched over the full 38 by 38.
        painter.setClipPath(continuousRoundedRect(QRectF(rect()), 9));
        painter.drawImage(QRectF(rect()), BrandIcon::image());
    }
};

// A small-size button of the queue and log rows: 11-point text, 22 high.
CompatibleGlassButton* smallButton(const char* name, bool prominent) {
    auto* button = named(new CompatibleGlassButton(QString(), prominent), name);
    button->setFont(textFont(11, QFont::Medium));
    button->setFixedHeight(smallControlHeight);
    return button;
}

// The prompt's masked field: plain, without frame or background (it sits
// in its own glass card).
QLineEdit* plainPasswordField(const char* name) {
    auto* field = named(new QLineEdit, name);
    field->setEchoMode(QLineEdit::Password);
    field->setFont(textFont(13));
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAttribute(Qt::WA_TranslucentBackground);
    return field;
}

} // namespace

CompactProgressView::CompactProgressView(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);

    auto* card = new GlassCard(this, GlassPalette::windowCornerRadius, true);
    card_ = card;
    auto* rows = column(card, rowSpacing, QMargins(padding, padding + topInset, padding, padding));
    buildHeader(rows);
    progress_ = named(new GlassArchiveProgressStyle(GlassPalette::goldOrange()), "compact.progress");
    rows->addWidget(progress_);
    buildPrompt(rows);
    entry_ = named(new MiddleElidedLabel, "compact.entry");
    entry_->setFont(textFont(11));
    rows->addWidget(entry_);
    size_ = named(textLabel(10, dimmed(), false), "compact.size");
    detail_ = named(textLabel(10, dimmed(), true), "compact.detail");
    remaining_ = named(textLabel(10, dimmed(), false), "compact.remaining");
    rows->addWidget(size_);
    rows->addWidget(detail_);
    rows->addWidget(remaining_);
    buildQueueRow(rows);
    hint_ = named(textLabel(10, dimmed(), true), "compact.hint");
    rows->addWidget(hint_);
    buildErrorRows(rows);
    rows->addStretch(1);

    // In front of the card, where a title bar's buttons would be.
    controls_ = new CompactWindowControls(this);
    controls_->setGeometry(9, 9, 58, 14);
    // raise puts the controls above the card, which was created earlier as another child of this
    // view.
    controls_->raise();

    // The card fills the view, which is exactly as large as the window.
    auto* fill = column(this, 0);
    fill->addWidget(card);

    tick_.setInterval(std::chrono::seconds(1));
    connect(&tick_, &QTimer::timeout, this, &CompactProgressView::refreshRemainingTime);
    connect(&binding_, &ModelBinding::changed, this, &CompactProgressView::refresh);
    // An initial refresh with no changed properties lays the rows out for the model's current
    // state; with an empty set it never focuses the password field.
    refresh(ChangedProperties());
}

QString CompactProgressView::shown(const char* german) const {
    return UiText::tr(*model_, german);
}

void CompactProgressView::buildHeader(QVBoxLayout* rows) {
    auto* header = row(rows, 10);
    // The header icon is added only when a brand image exists; otherwise the texts start at the
    // left edge.
    if (!BrandIcon::image().isNull()) {
        header->addWidget(new HeaderIcon, 0, Qt::AlignVCenter);
    }
    auto* texts = column(header, 4);
    auto* titleRow = row(texts, defaultSpacing);
    title_ = named(textLabel(13, GlassPalette::primaryText(), false, QFont::DemiBold), "compact.title");
    percent_ = named(textLabel(11, GlassPalette::primaryText(), false), "compact.percent");
    titleRow->addWidget(title_);
    titleRow->addSpacerItem(new QSpacerItem(2, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleRow->addWidget(percent_);
    archive_ = named(new MiddleElidedLabel, "compact.archive");
    archive_->setFont(textFont(12));
    texts->addWidget(archive_);
}

void CompactProgressView::buildPrompt(QVBoxLayout* rows) {
    prompt_ = named(new QWidget, "compact.prompt");
    auto* box = column(prompt_, 7);
    promptTitle_ =
        named(textLabel(12, GlassPalette::primaryText(), false, QFont::Medium), "compact.promptTitle");
    promptWrong_ = named(textLabel(11, dimmed(), true), "compact.promptWrong");
    box->addWidget(promptTitle_);
    box->addWidget(promptWrong_);
    auto* fieldCard = new GlassCard(nullptr, 10, true);
    passwordField_ = plainPasswordField("compact.passwordField");
    column(fieldCard, 0, QMargins(10, 7, 10, 7))->addWidget(passwordField_);
    box->addWidget(fieldCard);
    rows->addWidget(prompt_);

    // Each keystroke goes straight into the model's extraction password entry; refreshTexts copies
    // the value back only when it differs.
    connect(passwordField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->extractionPasswordEntry.set(text.toStdString()); });
    // Return answers the question even with an empty field; the model decides
    // what an empty answer means.
    connect(passwordField_, &QLineEdit::returnPressed, this, [this] { model_->finishPasswordEntry(false); });
}

void CompactProgressView::buildQueueRow(QVBoxLayout* rows) {
    auto* line = row(rows, 6);
    queue_ = named(textLabel(11, dimmed(), false), "compact.queue");
    line->addWidget(queue_);
    line->addSpacerItem(new QSpacerItem(2, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancel_ = smallButton("compact.cancel", false);
    extract_ = smallButton("compact.extract", true);
    success_ = named(new QLabel, "compact.success");
    // Drawn at twice the size, so it stays sharp on high-density screens.
    QPixmap symbol = QPixmap::fromImage(SymbolIcon::image(QStringLiteral("checkmark.circle.fill"),
                                                          QSize(14, 14), GlassPalette::goldOrange(), 2));
    symbol.setDevicePixelRatio(2);
    success_->setPixmap(symbol);
    line->addWidget(cancel_);
    line->addWidget(extract_);
    line->addWidget(success_);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    // The extract button answers the prompt as Return does, but refreshTexts enables it only while
    // the entry holds text.
    connect(extract_, &QPushButton::clicked, this, [this] { model_->finishPasswordEntry(false); });
}

void CompactProgressView::buildErrorRows(QVBoxLayout* rows) {
    error_ = named(new QWidget, "compact.error");
    auto* box = column(error_, 10);

    errorScroll_ = named(new QScrollArea, "compact.errorScroll");
    errorScroll_->setFrameShape(QFrame::NoFrame);
    errorScroll_->setWidgetResizable(true);
    errorScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    errorScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    errorScroll_->viewport()->setAutoFillBackground(false);
    errorScroll_->setAutoFillBackground(false);
    // The mouse scrolls it; the keyboard goes on to the buttons.
    errorScroll_->setFocusPolicy(Qt::NoFocus);
    useOverlayScrollBars(*errorScroll_);
    errorText_ = named(textLabel(12, GlassPalette::primaryText(), true), "compact.errorText");
    errorText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorScroll_->setWidget(errorText_);
    // The text lies on the card's glass.
    errorText_->setAutoFillBackground(false);
    box->addWidget(errorScroll_);

    auto* passwordRow = row(box, defaultSpacing);
    // The rounded-border field of the main window, legible on the dark card.
    retryPassword_ = named(new RoundedTextField, "compact.retryPassword");
    retryPassword_->setEchoMode(QLineEdit::Password);
    destination_ = named(new CompatibleGlassButton(QString(), false), "compact.destination");
    passwordRow->addWidget(retryPassword_, 1);
    passwordRow->addWidget(destination_);

    auto* logRow = row(box, defaultSpacing);
    saveLog_ = smallButton("compact.saveLog", false);
    saveLog_->setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), GlassPalette::primaryText()));
    saveLog_->setIconSize(QSize(13, 13));
    showMain_ = smallButton("compact.showMain", false);
    retry_ = smallButton("compact.retry", true);
    logRow->addWidget(saveLog_);
    logRow->addWidget(showMain_);
    logRow->addStretch(1);
    logRow->addWidget(retry_);
    rows->addWidget(error_);

    connect(retryPassword_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->password.set(text.toStdString()); });
    connect(destination_, &QPushButton::clicked, this, [this] { model_->chooseDestination(); });
    connect(saveLog_, &QPushButton::clicked, this, [this] { model_->saveLog(); });
    connect(showMain_, &QPushButton::clicked, this, [this] {
        if (model_->onShowMain) {
            model_->onShowMain();
        }
    });
    connect(retry_, &QPushButton::clicked, this, [this] { model_->start(); });
}

QString CompactProgressView::title() const {
    // The checks run in order: a running job wins, then a cancelled run, then an error, so a
    // cancelled run that also left an error is titled as cancelled.
    const ArchiveModel& model = *model_;
    const bool packing = model.mode.get() == Mode::pack;
    if (model.busy) {
        return shown(packing ? "Packen" : "Entpacken");
    }
    if (model.operationCancelled()) {
        return shown("Abgebrochen");
    }
    if (model.error.get()) {
        return shown(packing ? "Packen unterbrochen" : "Entpacken unterbrochen");
    }
    return shown("Erfolgreich abgeschlossen");
}

void CompactProgressView::refresh(const ChangedProperties& changed) {
    // Texts come first and rows second because fitHeight measures both the new texts and the
    // visibility just set.
    refreshTexts();
    refreshRows();
    refreshRemainingTime();
    fitHeight();
    // The prompt's field takes the keyboard as soon as a question opens.
    if (changed.contains(model_->passwordRequired) && model_->passwordRequired) {
        passwordField_->setFocus(Qt::OtherFocusReason);
    }
}

void CompactProgressView::refreshTexts() {
    const ArchiveModel& model = *model_;
    controls_->setLanguage(model.language.get());
    title_->setText(title());
    progress_->setAccessibleName(title());
    const std::optional<double>& fraction = model.fraction.get();
    // While a prompt is open the percentage keeps its last text; refreshRows hides it then.
    if (fraction && !model.passwordRequired) {
        // Whole percent, the fraction dropped: 0.999 is still 99 %.
        percent_->setText(QStringLiteral("%1 %").arg(static_cast<long long>(*fraction * 100)));
    }
    archive_->setFullText(shownName(model.currentArchive.get()));

    promptTitle_->setText(shown(model.passwordWasWrong ? "Passwort prüfen" : "Passwort erforderlich"));
    promptWrong_->setText(shown("Das Passwort konnte nicht bestätigt werden."));
    passwordField_->setPlaceholderText(shown("Passwort"));
    passwordField_->setAccessibleName(passwordField_->placeholderText());
    const QString entry = QString::fromStdString(model.extractionPasswordEntry.get());
    // Setting the text only when it differs keeps the cursor and undo history of a field being
    // typed into, since each edit already matches the model.
    if (passwordField_->text() != entry) {
        passwordField_->setText(entry);
    }

    entry_->setFullText(shownName(model.currentEntry.get()));
    // Without a byte count the label keeps its old text; refreshRows hides it in that case.
    if (const std::optional<std::int64_t>& bytes = model.currentInputBytes.get()) {
        const QLocale locale(QString::fromStdString(model.language.get()));
        size_->setText(shown("Archivgröße: ") +
                       locale.formattedDataSize(*bytes, 1, QLocale::DataSizeSIFormat));
    }
    detail_->setText(QString::fromStdString(model.progressDetail()));

    queue_->setText(shown("Archiv %1 von %2")
                        .arg(static_cast<long long>(model.currentIndex.get()))
                        .arg(static_cast<long long>(model.totalArchives.get())));
    cancel_->setText(shown("Abbrechen"));
    extract_->setText(shown("Entpacken"));
    // Extract stays disabled until the entry has at least one character, while Return in the field
    // answers even when it is empty.
    extract_->setEnabled(!model.extractionPasswordEntry.get().empty());
    success_->setToolTip(shown("Erfolgreich abgeschlossen"));
    hint_->setText(shown("Abschlussaktionen findest du unter Packen oder Entpacken im App-Fenster."));

    const QString message = UiText::errorMessage(model);
    if (errorText_->text() != message) {
        errorText_->setText(message);
    }
    retryPassword_->setTitle(shown("Passwort (optional)"));
    retryPassword_->setPlaceholderText(shown("Passwort (optional)"));
    retryPassword_->showText(QString::fromStdString(model.password.get()));
    destination_->setText(shown("Zielordner"));
    saveLog_->setToolTip(shown("Protokoll speichern …"));
    saveLog_->setAccessibleName(saveLog_->toolTip());
    showMain_->setText(shown("App-Fenster öffnen"));
    retry_->setText(shown("Erneut versuchen"));
}

void CompactProgressView::refreshRows() {
    const ArchiveModel& model = *model_;
    const bool busy = model.busy;
    const bool failed = model.error.get().has_value();
    const bool prompting = model.passwordRequired;

    setShown(percent_, !prompting && model.fraction.get().has_value());
    // The bar gets zero while a prompt is open, the model's fraction when there is one, no
    // fraction while busy without one, and zero when idle; a running job at 0.4 shows 0.4 until a
    // prompt resets it to 0.
    if (prompting) {
        progress_->setFraction(0.0);
    } else if (model.fraction.get()) {
        progress_->setFraction(model.fraction.get());
    } else if (busy) {
        progress_->setFraction(std::nullopt);
    } else {
        progress_->setFraction(0.0);
    }

    setShown(prompt_, prompting);
    setShown(promptWrong_, model.passwordWasWrong);
    setShown(entry_, busy && !model.currentEntry.get().empty());
    setShown(size_, model.mode.get() == Mode::unpack && model.currentInputBytes.get().has_value());
    setShown(cancel_, busy);
    setShown(extract_, busy && prompting);
    // Success shows only for a finished run that neither failed nor was cancelled, while the hint
    // also shows after a cancel; the error box shows only once the run has stopped.
    setShown(success_, !busy && !failed && !model.operationCancelled());
    setShown(hint_, !busy && !failed);
    setShown(error_, failed && !busy);
    // The scroll area is fitted only when the error box is visible, after refreshTexts has set its
    // text.
    if (failed && !busy) {
        fitErrorScroll();
    }
}

void CompactProgressView::fitErrorScroll() {
    // As high as the text, up to the limit; beyond it the text scrolls.
    const int width = cardWidth - 2 * padding;
    // The first measurement uses the full inner width; only when that overflows is the text
    // measured again without the scroll bar's width, since narrower text wraps into more lines. A
    // 60-pixel text gets a 60-high area without a bar, a 200-pixel one a 74-high area with a bar.
    int textHeight = errorText_->heightForWidth(width);
    if (textHeight > errorScrollLimit) {
        textHeight =
            errorText_->heightForWidth(width - errorScroll_->verticalScrollBar()->sizeHint().width());
    }
    const bool scrolls = textHeight > errorScrollLimit;
    // A text that fits shows no scroll bar, even where a pixel of rounding
    // would make the area believe it overflows.
    errorScroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    errorScroll_->setFixedHeight(std::min(textHeight, errorScrollLimit));
}

void CompactProgressView::refreshRemainingTime() {
    // When the model has no remaining time, the label keeps its last text but is hidden.
    const std::optional<std::string> text = model_->remainingTime(std::chrono::system_clock::now());
    if (text) {
        remaining_->setText(QString::fromStdString(*text));
    }
    setShown(remaining_, text.has_value());
}

int CompactProgressView::preferredHeight() const {
    // The card layout's height at the fixed card width covers only the rows visible now.
    int rows = card_->layout()->heightForWidth(cardWidth);
    const ArchiveModel& model = *model_;
    if (model.busy && !model.passwordRequired) {
        // The entry and the remaining time come and go with the run: their
        // room is kept, so the window keeps its height while the job runs.
        for (const QLabel* comingAndGoing : std::initializer_list<const QLabel*>{entry_, remaining_}) {
            if (comingAndGoing->isHidden()) {
                // Each hidden label adds its row spacing and one line of its font: with a 13-pixel
                // line that is 10 + 13 = 23 pixels per label.
                rows += rowSpacing + comingAndGoing->fontMetrics().height();
            }
        }
    }
    // The cap comes last, so the kept room never pushes the window past it.
    return std::min(rows, WindowMeasures::compactWindowHeight(model.compactHeight()));
}

void CompactProgressView::fitHeight() {
    // The card's layout keeps what the boxes of the prompt and the error
    // measured before their contents changed, until it is told.
    for (QWidget* box : {prompt_, error_}) {
        box->updateGeometry();
    }
    const int height = preferredHeight();
    // A minimum that differs from the maximum means no fixed height was set yet, so the first call
    // always fixes the height and signals, even when the height already matches.
    if (height != this->height() || minimumHeight() != maximumHeight()) {
        setFixedHeight(height);
        Q_EMIT heightChanged();
    }
}

void CompactProgressView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshRemainingTime();
    // Shown, the rows measure as they are drawn.
    fitHeight();
    // The timer runs only between show and hide, so a hidden window does not redraw the time every
    // second.
    tick_.start();
    // An open prompt takes the keyboard on every show, not only when it first opens.
    if (model_->passwordRequired) {
        passwordField_->setFocus(Qt::OtherFocusReason);
    }
}

void CompactProgressView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && model_->passwordRequired) {
        // Escape is used up only while a prompt is open; otherwise QWidget handles it.
        model_->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompactProgressView::hideEvent(QHideEvent* event) {
    tick_.stop();
    QWidget::hideEvent(event);
}

} // namespace loomia
