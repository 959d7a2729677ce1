#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/style/WindowMeasures.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace loomia {

class ArchiveModel;
class CompactWindowControls;
class CompatibleGlassButton;
class GlassArchiveProgressStyle;
class MiddleElidedLabel;
class RoundedTextField;

// The whole content of the compact progress window: a 325-wide glass card,
// as high as what it shows (at most the model's compact height plus 54),
// that shows the running or
// last packing or extraction queue: title and percentage, archive, progress
// bar, the password prompt, entry, archive size, progress detail, remaining
// time, queue position with its buttons, and after the run either the
// success symbol and the completion hint or the error with ways to retry.
// It writes to the model only through the model's operations, the two
// password entries and the show-main callback.
//
// Parts are named for tests and tools: "compact.title", "compact.percent",
// "compact.archive", "compact.progress", "compact.prompt",
// "compact.promptTitle", "compact.promptWrong", "compact.passwordField",
// "compact.entry", "compact.size", "compact.detail", "compact.remaining",
// "compact.queue", "compact.cancel", "compact.extract", "compact.success",
// "compact.hint", "compact.error", "compact.errorScroll",
// "compact.errorText", "compact.retryPassword", "compact.destination",
// "compact.saveLog", "compact.showMain", "compact.retry".
class CompactProgressView final : public QWidget {
    Q_OBJECT
public:
    explicit CompactProgressView(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    static constexpr int cardWidth = WindowMeasures::compactWidth;
    // Whether the remaining time is being redrawn every second.
    bool remainingTimeTicking() const { return tick_.isActive(); }
    // The window's height: the card ends under its last row, counting the
    // rows that come and go while a job runs, so the window does not jump;
    // never more than the model's compact height plus 54.
    int preferredHeight() const;

Q_SIGNALS:
    // preferredHeight() changed; the window follows.
    void heightChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape answers an open password prompt as its cancel button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildHeader(QVBoxLayout* rows);
    void buildPrompt(QVBoxLayout* rows);
    void buildQueueRow(QVBoxLayout* rows);
    void buildErrorRows(QVBoxLayout* rows);
    void refresh(const ChangedProperties& changed);
    void refreshTexts();
    void refreshRows();
    void refreshRemainingTime();
    void fitErrorScroll();
    void fitHeight();
    QString title() const;
    QString shown(const char* german) const;

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QTimer tick_;

    QWidget* card_ = nullptr;
    CompactWindowControls* controls_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* percent_ = nullptr;
    MiddleElidedLabel* archive_ = nullptr;
    GlassArchiveProgressStyle* progress_ = nullptr;
    QWidget* prompt_ = nullptr;
    QLabel* promptTitle_ = nullptr;
    QLabel* promptWrong_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    MiddleElidedLabel* entry_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* queue_ = nullptr;
    CompatibleGlassButton* cancel_ = nullptr;
    CompatibleGlassButton* extract_ = nullptr;
    QLabel* success_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* error_ = nullptr;
    QScrollArea* errorScroll_ = nullptr;
    QLabel* errorText_ = nullptr;
    RoundedTextField* retryPassword_ = nullptr;
    CompatibleGlassButton* destination_ = nullptr;
    CompatibleGlassButton* saveLog_ = nullptr;
    CompatibleGlassButton* showMain_ = nullptr;
    CompatibleGlassButton* retry_ = nullptr;
};

} // namespace loomia
