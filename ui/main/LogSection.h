#pragma once

#include "ui/binding/ModelBinding.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QToolButton;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;

// The foot of the work area while the log holds anything: save and clear,
// and a disclosure with the whole log in a monospaced, selectable,
// unwrapped view 180 high that scrolls both ways.  Where the log only grew,
// the view appends the new part, and where the size limit cut it, the view
// drops the oldest lines and appends the new ones, instead of laying out
// all of it again.  While the disclosure is closed the view is left as it
// is and catches up when it opens; while a tool writes faster than anyone
// reads, the view takes in what came at most every `logPace` milliseconds.
class LogSection final : public QWidget {
    Q_OBJECT
public:
    explicit LogSection(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    CompatibleGlassButton* saveButton() const { return save_; }
    CompatibleGlassButton* clearButton() const { return clear_; }
    QToolButton* disclosure() const { return disclosure_; }
    QPlainTextEdit* text() const { return text_; }

    // Where the kept part of a log cut to its size limit begins in `shown`,
    // the text shown before: `log` is the heading, then `shown` from that
    // offset on, then lines that came since.  None when `log` is no such cut.
    static std::optional<std::size_t> keptFrom(std::string_view shown, std::string_view log);

    static constexpr qint64 logPace = 40;

private:
    void refreshTexts();
    // Takes in the log now, or when `logPace` has passed since the last time.
    void paceLog();
    void refreshLog();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    CompatibleGlassButton* save_;
    CompatibleGlassButton* clear_;
    QToolButton* disclosure_;
    QWidget* frame_;
    QPlainTextEdit* text_;
    std::string shown_;
    QElapsedTimer lastLog_;
    QTimer logPace_;
};

} // namespace loomia
