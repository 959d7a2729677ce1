#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace loomia::updates {

// One release offered by the update feed.
struct UpdateItem {
    // The version shown to the user ("1.5") and the build number ("27").
    QString version;
    QString build;
    // A critical update offers no "skip this version".
    bool critical = false;
    // Nothing to install: the user is pointed at informationUrl instead.
    bool informationOnly = false;
    QUrl informationUrl;
    // Release notes: embedded HTML, or an address to load them from.
    QString releaseNotesHtml;
    QUrl releaseNotesUrl;
    // The signed release archive and its exact length in bytes.
    QUrl downloadUrl;
    qint64 length = 0;
    // Ed25519 signature of the whole archive (64 bytes; empty when the feed gave none).
    QByteArray signature;
    // Machine architectures it runs on ("x86_64", "aarch64"); empty fits every one.
    QStringList architectures;
    // The lowest C library (glibc) version it needs; empty needs none.
    QString minimumSystem;
};

} // namespace loomia::updates
