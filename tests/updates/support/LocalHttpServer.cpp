/*
 * Answers HTTP/1.0 requests on a loopback port from a table of responses filled by serve, and
 * records each requested path. The constructor starts listening at once, so url and serve work as
 * soon as the object exists. Each connection is read until its header ends and is answered once
 * from the table. It is then closed, or left open for a stalled response.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

namespace loomia::test {

LocalHttpServer::LocalHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    // No port is given, so the system picks a free one, and url reads it back through serverPort.
    server_.listen(QHostAddress::LocalHost);
}

void LocalHttpServer::serve(const QString& path, Response response) {
    responses_.insert(path, std::move(response));
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LocalHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may arrive in pieces, and peek leaves them queued, so each readyRead looks again
        // at everything received until the blank line that ends the header appears.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray header = socket->peek(64 * 1024);
            if (!header.contains("\r\n\r\n")) {
                return;
            }
            socket->readAll();
            // A request line such as "GET /feed.json HTTP/1.1" splits into three words, and the
            // second is the path; value(1) yields an empty path if there is none.
            const QList<QByteArray> line = header.left(header.indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(line.value(1));
            requests_.append(path);
            if (onRequest) {
                onRequest(path);
            }
            const auto found = responses_.constFind(path);
            const Response response =
                found != responses_.constEnd() ? *found : Response{"missing", "text/plain", 404};
            const qint64 length =
                response.announcedLength >= 0 ? response.announcedLength : response.body.size();
            QByteArray reply = "HTTP/1.0 " + QByteArray::number(response.status) + " X\r\n";
            reply += "Content-Type: " + response.contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
            if (!response.location.isEmpty()) {
                reply += "Location: " + response.location + "\r\n";
            }
            reply += "Connection: close\r\n\r\n";
            // The socket is neither closed nor sent more, so the client waits for the rest of the
            // announced length.
            if (response.stallAfter >= 0) {
                socket->write(reply + response.body.left(response.stallAfter));
                return;
            }
            socket->write(reply + response.body);
            socket->disconnectFromHost();
        });
    }
}

} // namespace loomia::test
