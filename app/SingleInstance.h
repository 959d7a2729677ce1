#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace loomia {

// One Loomia per user session.  The first instance listens on a local
// socket in the user's runtime folder (reachable by that user only); a
// later launch hands its documents (absolute paths; none means "reopen")
// and whether it is a background launch to it and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's file name inside the runtime folder.
    explicit SingleInstance(QString name = QStringLiteral("app.vantly.loomia.socket"));

    // True when this process is the first: it now listens.  False when
    // another instance took `documents`.  A socket nobody listens on (left
    // by a crashed run) is replaced; a first instance that listens but is
    // busy keeps its role: the launch waits up to `answerTimeoutMs` for it
    // and then runs on its own without taking the socket.
    bool claim(const QStringList& documents, bool background = false);

    // How long a later launch waits for a listening first instance.
    static constexpr int defaultAnswerTimeoutMs = 30000;
    void setAnswerTimeout(int milliseconds) { answerTimeoutMs_ = milliseconds; }

    static QString socketPath(const QString& name);

Q_SIGNALS:
    // In the first instance: a later launch's documents (empty: reopen),
    // and whether that launch came in the background.
    void received(const QStringList& documents, bool background);

private:
    enum class HandOver { delivered, nobodyListens, noAnswer };
    HandOver handOver(const QStringList& documents, bool background) const;
    void readFrom(class QLocalSocket* socket);

    QString path_;
    int answerTimeoutMs_ = defaultAnswerTimeoutMs;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace loomia
