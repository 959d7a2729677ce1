#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

namespace loomia {

namespace {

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

SingleInstance::HandOver SingleInstance::handOver(const QStringList& documents, bool background) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(answerTimeoutMs_)) {
        // Only a refusal or a missing socket file means nobody listens; a
        // listener too busy to accept yet is still the first instance.
        const auto error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
                   ? HandOver::nobodyListens
                   : HandOver::noAnswer;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << documents << background;
    }
    QDataStream stream(&socket);
    stream << message;
    socket.flush();
    // The first instance closes the connection once it has read everything.
    const bool delivered =
        socket.waitForDisconnected(answerTimeoutMs_) || socket.state() == QLocalSocket::UnconnectedState;
    return delivered ? HandOver::delivered : HandOver::noAnswer;
}

bool SingleInstance::claim(const QStringList& documents, bool background) {
    switch (handOver(documents, background)) {
    case HandOver::delivered:
        return false;
    case HandOver::noAnswer:
        // The first instance hangs: run on our own, leaving it its socket.
        return true;
    case HandOver::nobodyListens:
        break;
    }
    // A socket file there is stale.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // Another instance may have won the race just now.
        if (handOver(documents, background) == HandOver::delivered) {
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
    bool background = false;
    QDataStream in(message);
    // A launch of an older release sends no flag: it reads as false.
    in >> documents >> background;
    socket->disconnectFromServer();
    Q_EMIT received(documents, background);
}

} // namespace loomia
