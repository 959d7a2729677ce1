#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace loomia::test {

// A D-Bus session with the accessibility bus for one X display, and a reader
// of the programs that join it: it finds their widgets by accessible name
// the way assistive technology does (AT-SPI) and presses their buttons
// through the same interface, so a test drives a running program's own
// buttons without knowing where they are drawn.
class AccessibleDesktop {
public:
    explicit AccessibleDesktop(const QString& display);
    ~AccessibleDesktop();
    AccessibleDesktop(const AccessibleDesktop&) = delete;
    AccessibleDesktop& operator=(const AccessibleDesktop&) = delete;

    // False when dbus-daemon or the accessibility bus is missing.
    bool ready() const { return accessibility_.has_value(); }
    // "NAME=value" entries a program needs to join this session.
    QStringList environment() const;

    // Presses the showing, enabled button (or check box) of process `pid`
    // whose accessible name is `name`.  False when there is none right now.
    bool press(qint64 pid, const QString& name);
    // The accessible names of everything process `pid` shows now, windows first.
    QStringList shownNames(qint64 pid);
    // Whether process `pid` shows something whose accessible name contains `text`.
    bool shows(qint64 pid, const QString& text) { return shownNames(pid).filter(text).size() > 0; }

private:
    QString busNameOf(qint64 pid);

    QProcess daemon_;
    QString sessionAddress_;
    std::optional<QDBusConnection> accessibility_;
};

} // namespace loomia::test
