#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

namespace loomia {

namespace {

constexpr int handOverTimeoutMs = 2000;
// A launch hands over at most this much; anything longer is not ours.
constexpr qint64 messageLimit = 1 << 20;

} // namespace

SingleInstance::SingleInstance(QString name) : path_(socketPath(name)) {}

QString SingleInstance::socketPath(const QString& name) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(name);
}

bool SingleInstance::handOver(const QStringList& documents) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(handOverTimeoutMs)) {
        return false;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << documents;
    }
    QDataStream stream(&socket);
    stream << message;
    socket.flush();
    // The first instance closes the connection once it has read everything.
    const bool delivered =
        socket.waitForDisconnected(handOverTimeoutMs) || socket.state() == QLocalSocket::UnconnectedState;
    return delivered;
}

bool SingleInstance::claim(const QStringList& documents) {
    if (handOver(documents)) {
        return false;
    }
    // Nobody answered: a socket file there is stale.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // Another instance may have won the race just now.
        if (handOver(documents)) {
            return false;
        }
        server_.reset();
        return true; // run on our own rather than not at all
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
    return true;
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    if (socket->bytesAvailable() > messageLimit) {
        socket->abort();
        return;
    }
    QDataStream stream(socket);
    stream.startTransaction();
    QByteArray message;
    stream >> message;
    if (!stream.commitTransaction()) {
        return; // not all of it yet
    }
    QStringList documents;
    QDataStream in(message);
    in >> documents;
    socket->disconnectFromServer();
    Q_EMIT received(documents);
}

} // namespace loomia
