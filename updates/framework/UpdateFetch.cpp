/*
 * Performs one HTTP GET bounded in size and time, and reports its result through a single finished
 * signal. The constructor checks the address, starts the request and wires up the reply's signals.
 * metaData rejects an announced length over the bound and records the content type. readAvailable
 * counts each piece and keeps it in memory or writes it to the sink. done drains the last bytes
 * and classifies the reply. Every path goes through finish, including a refused redirect, the
 * total timer and cancel(); the finished_ flag lets it run only once, and it detaches and aborts
 * the reply before emitting.
 */
#include "updates/framework/UpdateFetch.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace loomia::updates {

// An invalid address, or one without a host name, is refused before its scheme is looked at.
bool isAllowedUpdateUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

UpdateFetch::UpdateFetch(QNetworkAccessManager& network, const QUrl& url, FetchLimits limits, QFile* sink,
                         QObject* parent)
    : QObject(parent), sink_(sink), limits_(limits), url_(url) {
    if (!isAllowedUpdateUrl(url)) {
        // Reported from the event loop, so the caller has connected by then.
        QMetaObject::invokeMethod(
            this, [this] { finish(FetchOutcome::refusedAddress); }, Qt::QueuedConnection);
        // No reply is created, so the destructor and finish have nothing to abort.
        return;
    }
    QNetworkRequest request(url);
    // With the user-verified policy each redirect waits for redirectAllowed, so every hop passes
    // the address check below; at most five hops are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The idle bound becomes Qt's transfer timeout, which ends the transfer when no data moves for
    // that many milliseconds.
    request.setTransferTimeout(static_cast<int>(limits.idleTimeout.count()));
    // The length check needs the bytes as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    reply_ = network.get(request);
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        // Never from HTTPS down to plain HTTP, not even to this machine.
        const bool downgrade = url_.scheme().toLower() == QLatin1String("https") &&
                               target.scheme().toLower() != QLatin1String("https");
        if (isAllowedUpdateUrl(target) && !downgrade) {
            // url_ follows each accepted hop, so url() reports the final address, and the next
            // downgrade check compares against this hop.
            url_ = target;
            Q_EMIT reply_->redirectAllowed();
        } else {
            finish(FetchOutcome::refusedAddress);
        }
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, &UpdateFetch::metaData);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateFetch::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &UpdateFetch::done);
    // A total timeout of zero or less leaves the timer unstarted.
    if (limits.totalTimeout.count() > 0) {
        total_.setSingleShot(true);
        connect(&total_, &QTimer::timeout, this, [this] { finish(FetchOutcome::timedOut); });
        total_.start(limits.totalTimeout);
    }
}

UpdateFetch::~UpdateFetch() {
    if (reply_) {
        // Disconnecting first keeps the abort's own signals from reaching an object being
        // destroyed.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void UpdateFetch::cancel() {
    finish(FetchOutcome::cancelled);
}

void UpdateFetch::metaData() {
    if (finished_ || !reply_) {
        return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // Example: with maxBytes 1000, an announced 2000 ends the request as tooLarge before any body
    // byte is read.
    if (length.isValid()) {
        const qint64 bytes = length.toLongLong();
        if (bytes > limits_.maxBytes) {
            finish(FetchOutcome::tooLarge);
            return;
        }
        Q_EMIT contentLength(bytes);
    }
    // "text/html; charset=utf-8" → type and character set.
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    const QStringList parts = type.split(QLatin1Char(';'));
    mimeType_ = parts.value(0).trimmed();
    for (const QString& part : parts.mid(1)) {
        const QString parameter = part.trimmed();
        if (parameter.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            // mid(8) drops "charset=" and quotes are stripped, so charset="utf-8" gives utf-8; a
            // later charset parameter overrides an earlier one.
            charset_ = parameter.mid(8).remove(QLatin1Char('"'));
        }
    }
}

void UpdateFetch::readAvailable() {
    if (finished_ || !reply_) {
        return;
    }
    const QByteArray piece = reply_->readAll();
    if (piece.isEmpty()) {
        return;
    }
    // The bound is checked before anything is kept. With maxBytes 100, 90 bytes received and a
    // 20-byte piece, nothing of the piece is written.
    if (received_ + piece.size() > limits_.maxBytes) {
        finish(FetchOutcome::tooLarge);
        return;
    }
    received_ += piece.size();
    if (sink_ != nullptr) {
        // A short write to the sink ends the request as failed, carrying the file's error text.
        if (sink_->write(piece) != piece.size()) {
            errorText_ = sink_->errorString();
            finish(FetchOutcome::failed);
            return;
        }
    } else {
        body_.append(piece);
    }
    Q_EMIT received(piece.size());
}

void UpdateFetch::done() {
    if (finished_ || !reply_) {
        return;
    }
    // Data can still be buffered when finished arrives. Reading it first lets an oversized tail
    // end the request as tooLarge rather than ok.
    readAvailable();
    if (finished_) {
        return;
    }
    const auto error = reply_->error();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A cancelled operation and a timeout error are both reported as timedOut. finish disconnects
    // before it aborts, so this object's own aborts never arrive here.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        finish(FetchOutcome::timedOut);
    } else if (error != QNetworkReply::NoError || status < 200 || status > 299) {
        errorText_ = reply_->errorString();
        finish(FetchOutcome::failed);
    } else {
        finish(FetchOutcome::ok);
    }
}

void UpdateFetch::finish(FetchOutcome outcome) {
    if (finished_) {
        return;
    }
    finished_ = true;
    total_.stop();
    // reply_ becomes null, so the guards in metaData, readAvailable and done turn away any late
    // call.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (sink_ != nullptr) {
        // The sink is flushed but left open; closing it is up to the caller.
        sink_->flush();
    }
    // Emitted last, once all state is settled, so a handler may read body() or schedule this
    // object's deletion.
    Q_EMIT finished(outcome);
}

} // namespace loomia::updates
