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
// to it and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's file name inside the runtime folder.
    explicit SingleInstance(QString name = QStringLiteral("app.vantly.loomia.socket"));

    // True when this process is the first: it now listens.  False when
    // another instance took `documents`.  A socket left by a crashed run is
    // replaced.
    bool claim(const QStringList& documents);

    static QString socketPath(const QString& name);

Q_SIGNALS:
    // In the first instance: a later launch's documents (empty: reopen).
    void received(const QStringList& documents);

private:
    bool handOver(const QStringList& documents) const;
    void readFrom(class QLocalSocket* socket);

    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace loomia
