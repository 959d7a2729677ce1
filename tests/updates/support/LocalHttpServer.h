#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace loomia::test {

// A tiny HTTP/1.0 server on 127.0.0.1 for the updater's tests: one request
// per connection, answers from a table of paths.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        int status = 200;
        // The Content-Length sent; -1 sends the body's true length.
        qint64 announcedLength = -1;
        // Sends only this many bytes of the body, then keeps the connection
        // open without sending more (-1 sends it all and closes).
        qint64 stallAfter = -1;
        // A Location header (for redirects).
        QByteArray location;
    };

    LocalHttpServer();

    void serve(const QString& path, Response response);
    QUrl url(const QString& path) const;
    // Every path asked for, in order.
    const QStringList& requests() const { return requests_; }
    // Runs before a request is answered (for example to start a job meanwhile).
    std::function<void(const QString& path)> onRequest;

private:
    void accept();

    QTcpServer server_;
    QHash<QString, Response> responses_;
    QStringList requests_;
};

} // namespace loomia::test
