/*
 * Starts a private dbus-daemon session bus, asks its org.a11y.Bus service for the accessibility
 * bus address and connects to that bus. A program under test is then launched with environment()
 * so that it registers on these buses. busNameOf maps the program's pid to its unique name on the
 * accessibility bus. press and shownNames start walk from that name's root object and use the
 * AT-SPI helpers above. If any step in the constructor fails, accessibility_ stays empty, so press
 * returns false and shownNames returns an empty list.
 */
#include "AccessibleDesktop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace loomia::test {

namespace {

// Each application's accessible tree starts at this object path under its own unique bus name.
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
// AT-SPI state bits.
constexpr int enabledState = 8;
constexpr int showingState = 25;

struct Node {
    QString service;
    QString path;
};

// Blocks for up to 5000 ms. A failure comes back as an error message rather than an exception, so
// every caller checks the reply type.
QDBusMessage call(QDBusConnection& bus, const Node& node, const char* interface, const char* method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QLatin1String(interface),
                                                          QLatin1String(method));
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

// GetChildren replies with an array of (bus name, object path) structures. An error or an empty
// reply gives an empty list.
QList<Node> children(QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply = call(bus, node, accessibleInterface, "GetChildren");
    QList<Node> result;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return result;
    }
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        result.append(child);
    }
    list.endArray();
    return result;
}

bool hasState(QDBusConnection& bus, const Node& node, int bit) {
    const QDBusMessage reply = call(bus, node, accessibleInterface, "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    const int word = bit / 32;
    // GetState returns 32-bit words. For bit 25 that is word 0, mask 1<<25; a bit of 40 would be
    // word 1, mask 1<<8. A reply too short for the word counts as the state being absent.
    return word < words.size() && (words[word] & (1u << (bit % 32))) != 0;
}

QString nameOf(QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply = call(bus, node, "org.freedesktop.DBus.Properties", "Get",
                                    {QString::fromLatin1(accessibleInterface), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get wraps the value in a variant; it is unwrapped to a string, which is empty if
    // the value does not convert.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// Visits every showing object below the root, depth first; stops when `visit` answers true.
bool walk(QDBusConnection& bus, const Node& node,
          const std::function<bool(const Node&, const QString&)>& visit) {
    for (const Node& child : children(bus, node)) {
        // A child that is not showing is skipped together with its whole subtree, even if objects
        // below it report showing. The root itself is never passed to visit.
        if (!hasState(bus, child, showingState)) {
            continue;
        }
        // visit sees a node before its children. Once visit returns true, every level of the
        // recursion returns true and the walk ends.
        if (visit(child, nameOf(bus, child)) || walk(bus, child, visit)) {
            return true;
        }
    }
    return false;
}

// The index of the action that presses (or toggles) the object, if it has one.
std::optional<int> pressAction(QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply = call(bus, node, "org.a11y.atspi.Action", "GetActions");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    int index = 0;
    std::optional<int> found;
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QString description;
        QString keys;
        list.beginStructure();
        list >> name >> description >> keys;
        list.endStructure();
        // Only the first Press or Toggle counts. index counts every action, so it matches the
        // index DoAction expects: for actions [Click, Press, Toggle] the result is 1.
        if (!found && (name == QLatin1String("Press") || name == QLatin1String("Toggle"))) {
            found = index;
        }
        ++index;
    }
    list.endArray();
    return found;
}

} // namespace

// Any failure here returns early and leaves accessibility_ empty.
AccessibleDesktop::AccessibleDesktop(const QString& display) {
    // A session bus of our own; it starts the accessibility bus when first asked for it.
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments(
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    daemon_.setProcessEnvironment(environment);
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!daemon_.canReadLine() && !deadline.hasExpired() && daemon_.state() == QProcess::Running) {
        daemon_.waitForReadyRead(100);
    }
    // --print-address writes the bus address as the first line. If nothing arrives before the
    // deadline or the daemon exits, this is empty and setup stops.
    sessionAddress_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (sessionAddress_.isEmpty()) {
        return;
    }
    QDBusConnection session =
        QDBusConnection::connectToBus(sessionAddress_, QStringLiteral("loomia-test-session"));
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Asking the session bus for org.a11y.Bus starts the accessibility bus through this daemon, so
    // the timeout is longer than for later calls.
    const QDBusReply<QString> address = session.call(ask, QDBus::Block, 10000);
    if (!address.isValid() || address.value().isEmpty()) {
        return;
    }
    accessibility_ =
        QDBusConnection::connectToBus(address.value(), QStringLiteral("loomia-test-accessibility"));
    // accessibility_ is kept only when connected, so later methods need to check only whether it
    // is set.
    if (!accessibility_->isConnected()) {
        accessibility_.reset();
    }
}

AccessibleDesktop::~AccessibleDesktop() {
    // The held connection is released before the named connections are dropped.
    accessibility_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("loomia-test-accessibility"));
    QDBusConnection::disconnectFromBus(QStringLiteral("loomia-test-session"));
    if (daemon_.state() != QProcess::NotRunning) {
        // The accessibility bus it started ends with it.
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
}

QStringList AccessibleDesktop::environment() const {
    // These variables must go to the program under test so that it uses this session bus and
    // exports its accessibility tree.
    return {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + sessionAddress_,
            QStringLiteral("QT_ACCESSIBILITY=1"), QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")};
}

QString AccessibleDesktop::busNameOf(qint64 pid) {
    if (!accessibility_) {
        return {};
    }
    const QStringList names = accessibility_->interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        // Only unique names (those starting with ':') are compared, and the first one whose owner
        // has this pid is returned.
        if (name.startsWith(QLatin1Char(':')) &&
            qint64(accessibility_->interface()->servicePid(name).value()) == pid) {
            return name;
        }
    }
    return {};
}

bool AccessibleDesktop::press(qint64 pid, const QString& name) {
    const QString service = busNameOf(pid);
    if (service.isEmpty()) {
        return false;
    }
    bool pressed = false;
    walk(*accessibility_, {service, QString::fromLatin1(rootPath)},
         [&](const Node& node, const QString& found) {
             // A name that does not match, a disabled object or a missing press action makes the
             // walk continue, so a later object with the same name can still be pressed.
             if (found != name || !hasState(*accessibility_, node, enabledState)) {
                 return false;
             }
             const auto action = pressAction(*accessibility_, node);
             if (!action) {
                 return false;
             }
             const QDBusMessage reply =
                 call(*accessibility_, node, "org.a11y.atspi.Action", "DoAction", {*action});
             // The walk stops after the first attempt. pressed only records whether DoAction got a
             // normal reply.
             pressed = reply.type() == QDBusMessage::ReplyMessage;
             return true;
         });
    return pressed;
}

QStringList AccessibleDesktop::shownNames(qint64 pid) {
    const QString service = busNameOf(pid);
    QStringList names;
    if (service.isEmpty()) {
        return names;
    }
    // Because the visitor always returns false, the whole showing tree is visited. Names are
    // collected in depth-first order, with duplicates kept and empty names dropped.
    walk(*accessibility_, {service, QString::fromLatin1(rootPath)},
         [&names](const Node&, const QString& name) {
             if (!name.isEmpty()) {
                 names.append(name);
             }
             return false;
         });
    return names;
}

} // namespace loomia::test
