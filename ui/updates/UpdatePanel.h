#pragma once

#include <QDialog>
#include <QString>
#include <QTextBrowser>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace loomia {

class GlassArchiveProgressStyle;

// Release notes that stay offline: no image, style sheet or page is ever
// fetched (only what the panel hands over is shown), links open nothing,
// and a text browser runs no script.
class OfflineNotesView final : public QTextBrowser {
    Q_OBJECT
public:
    explicit OfflineNotesView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // How many resources the notes asked for (all refused).
    int refusedResources() const { return refused_; }

private:
    int refused_ = 0;
};

// One small update window: a bold heading, a message, optionally a bar and
// the release notes, and a row of buttons (stacked when there are three or
// more; Return presses the first).  420 wide and at least 150 high.  The
// window system's close button does not close it: it calls `closeRequested`.
class UpdatePanel final : public QDialog {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString heading;
        QString message;
        std::vector<QString> buttons;
        bool progressing = false;
        bool releaseNotes = false;
    };

    explicit UpdatePanel(const Content& content, QWidget* parent = nullptr);

    std::function<void()> closeRequested;
    std::function<void(int)> chosen;

    QLabel* heading() const { return heading_; }
    QLabel* message() const { return message_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    bool buttonsStacked() const { return stacked_; }
    GlassArchiveProgressStyle* progress() const { return progress_; }
    OfflineNotesView* notes() const { return notes_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window manager that offers minimising and maximising all the same
    // (openbox does for every dialog) is undone: a minimised update window
    // would leave its session without a way back.
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    QLabel* heading_;
    QLabel* message_;
    std::vector<QPushButton*> buttons_;
    bool stacked_ = false;
    GlassArchiveProgressStyle* progress_ = nullptr;
    OfflineNotesView* notes_ = nullptr;
};

} // namespace loomia
