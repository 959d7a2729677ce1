#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace loomia::updates {

// Bounds of one request.
struct FetchLimits {
    qint64 maxBytes = 0;
    // No data for this long ends the request.
    std::chrono::milliseconds idleTimeout{30000};
    // The whole request may take this long (0: no bound beyond the idle one).
    std::chrono::milliseconds totalTimeout{0};
};

enum class FetchOutcome {
    ok,
    // The address (or a redirect) is neither HTTPS nor plain HTTP to this machine.
    refusedAddress,
    failed,
    tooLarge,
    timedOut,
    cancelled,
};

// Plain HTTP only to loopback addresses (tests, local mirrors); HTTPS everywhere.
bool isAllowedUpdateUrl(const QUrl& url);

// One GET with the limits above.  The body is kept in memory, or written to
// `sink` when one is given.  `finished` is emitted exactly once, also after
// cancel(); the object may be deleted from its handler with deleteLater().
class UpdateFetch : public QObject {
    Q_OBJECT
public:
    UpdateFetch(QNetworkAccessManager& network, const QUrl& url, FetchLimits limits, QFile* sink = nullptr,
                QObject* parent = nullptr);
    ~UpdateFetch() override;

    void cancel();

    const QByteArray& body() const { return body_; }
    qint64 receivedBytes() const { return received_; }
    QString mimeType() const { return mimeType_; }
    QString charset() const { return charset_; }
    QUrl url() const { return url_; }
    QString errorText() const { return errorText_; }

Q_SIGNALS:
    // The length the server announced (only when it announced one).
    void contentLength(qint64 bytes);
    // A piece of the body arrived.
    void received(qint64 bytes);
    void finished(loomia::updates::FetchOutcome outcome);

private:
    void readAvailable();
    void metaData();
    void done();
    void finish(FetchOutcome outcome);

    QPointer<QNetworkReply> reply_;
    QFile* sink_;
    FetchLimits limits_;
    QTimer total_;
    QByteArray body_;
    qint64 received_ = 0;
    QString mimeType_;
    QString charset_;
    QUrl url_;
    QString errorText_;
    bool finished_ = false;
};

} // namespace loomia::updates
