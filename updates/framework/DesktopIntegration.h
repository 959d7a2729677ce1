#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace loomia::updates {

// The files of an install folder that name the folder or are made from it
// on this machine, and how a new release takes them over before it
// replaces the install folder:
//   share/applications/app.vantly.loomia.desktop   the launcher; its Exec=
//       and TryExec= name the program by its absolute path (the install
//       step writes them, cmake/LoomiaInstallLauncher.cmake), so a release
//       packed from another folder names that one until they are rewritten;
//   share/mime/…, share/applications/mimeinfo.cache   the MIME database and
//       the launchers' MIME cache, which the user generates after installing
//       (README) and a release does not carry.

QString launcherIn(const QString& root);

// The launcher's Exec= program for `program` and its TryExec= value, by
// the rule of the install step: Exec quotes a path with a character the
// launcher format reserves (escaping ", `, $ and \ inside, then doubling
// every backslash for the file's string rules) and doubles a per cent
// sign; TryExec only doubles backslashes.
QString launcherExecProgram(const QString& program);
QString launcherTryExecValue(const QString& program);

// Rewrites the Exec= and TryExec= lines of `release`'s launcher that name
// the program it was packed with (read from TryExec=) to name `program`.
// True when the launcher is now right or there is none; false with
// `error` when it cannot be read or written.
bool pointLauncherAt(const QString& release, const QString& program, QString& error);

// A generator of desktop data to run on the new release.
struct DesktopDataTool {
    QString program;
    QStringList arguments;
};
// The generators for the data `installFolder` holds (the MIME database,
// the MIME cache of its launchers), to run on `release`.
QList<DesktopDataTool> desktopDataTools(const QString& installFolder, const QString& release);

} // namespace loomia::updates
