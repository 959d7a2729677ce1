#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace loomia::updates {

// A self-contained install folder: it holds nothing but Loomia, so the
// updater may replace it as a whole.
//
//   <root>/bin/loomia                       the program (and its helper)
//   <root>/share/loomia/self-contained      the install step's mark
//   <root>/share/loomia/updates.json        feed address and public key
//
// The mark is written only when Loomia was installed with the self-contained
// option, so a build tree never carries it.  Even with a mark, a shared
// prefix (/, /usr, /usr/local, /opt, the home folder …) or a bin folder that
// holds other programs never counts.
struct InstallLocation {
    QString root;
    // The program to relaunch, relative to root ("bin/loomia").
    QString program;

    // Where the running program is installed, when that is a marked,
    // self-contained folder.  `executable` is the running program's path.
    static std::optional<InstallLocation> detect(const QString& executable);
};

// Why the release in `root` could not run as a self-contained install
// folder (and so never acknowledge an update): it lacks the install step's
// mark or the program bin/loomia, or bin holds something other than
// Loomia's own programs.  Empty when nothing stands in the way.
QString selfContainedProblem(const QString& root);

// The updater's configuration file (updates.json), written at install time:
//   {"feed": "https://…/feed.json", "publicKey": "<base64, 32 bytes>"}
struct UpdaterConfiguration {
    QUrl feedUrl;
    QByteArray publicKey;

    // None when the file is missing, unreadable, or names no feed address.
    static std::optional<UpdaterConfiguration> load(const QString& file);
    static QString fileIn(const QString& root);
};

} // namespace loomia::updates
