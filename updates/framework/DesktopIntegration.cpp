/*
 * Rewrites a release's desktop launcher so that its Exec= and TryExec= lines name the program
 * where it will run, and lists the desktop-data generators to run on a new release.
 * pointLauncherAt learns the packed program from TryExec= through unescapeValue. It rebuilds the
 * exact Exec= prefix that launcherExecProgram would have written for that program and replaces
 * only lines that begin with it. This works only while launcherExecProgram and
 * launcherTryExecValue encode exactly as the install step did.
 */
#include "updates/framework/DesktopIntegration.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace loomia::updates {

namespace {

constexpr const char* launcherPath = "/share/applications/app.vantly.loomia.desktop";

// The launcher format's string rule, one way back: "\\" is a backslash,
// "\s" "\n" "\t" "\r" the blank characters.
QString unescapeValue(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone trailing backslash is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        // Any other escaped character stands for itself, so a doubled backslash gives one
        // backslash.
        const QChar next = value[++i];
        text += next == QLatin1Char('s')   ? QChar(' ')
                : next == QLatin1Char('n') ? QChar('\n')
                : next == QLatin1Char('t') ? QChar('\t')
                : next == QLatin1Char('r') ? QChar('\r')
                                           : next;
    }
    return text;
}

} // namespace

QString launcherIn(const QString& root) {
    return root + QLatin1String(launcherPath);
}

QString launcherExecProgram(const QString& program) {
    QString exec = program;
    // Per cent signs are doubled first; e.g. /opt/a%b gives /opt/a%%b, which holds no reserved
    // character and stays unquoted.
    exec.replace(QStringLiteral("%"), QStringLiteral("%%"));
    static const QRegularExpression reserved(QStringLiteral("[ \\t\\n\"'\\\\><~|&;$*?#()`]"));
    if (exec.contains(reserved)) {
        // Backslashes are replaced before the other three, otherwise the backslashes added for ",
        // ` and $ would be doubled again; e.g. /opt/my app becomes "/opt/my app" with quotes.
        exec.replace(QStringLiteral("\\"), QStringLiteral("\\\\\\\\"));
        exec.replace(QStringLiteral("\""), QStringLiteral("\\\\\""));
        exec.replace(QStringLiteral("`"), QStringLiteral("\\\\`"));
        exec.replace(QStringLiteral("$"), QStringLiteral("\\\\$"));
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    }
    return exec;
}

QString launcherTryExecValue(const QString& program) {
    QString value = program;
    // Only the file's string rule applies here: a path with one backslash comes out with two.
    value.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return value;
}

bool pointLauncherAt(const QString& release, const QString& program, QString& error) {
    const QString path = launcherIn(release);
    // A release without a launcher has nothing to rewrite.
    if (!QFileInfo::exists(path)) {
        return true;
    }
    QFile file(path);
    // A launcher over 1 MiB is refused as unreadable.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // The program the release was packed with, as its TryExec names it.
    QString packed;
    // With several TryExec= lines, the last one decides.
    for (const QString& line : std::as_const(lines)) {
        if (line.startsWith(QLatin1String("TryExec="))) {
            packed = unescapeValue(line.mid(8));
        }
    }
    // Without TryExec= the packed program is unknown, so nothing is touched.
    if (packed.isEmpty() || packed == program) {
        return true;
    }
    const QString oldExec = QStringLiteral("Exec=") + launcherExecProgram(packed);
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("TryExec="))) {
            line = QStringLiteral("TryExec=") + launcherTryExecValue(program);
        } else if (line == oldExec || line.startsWith(oldExec + QLatin1Char(' '))) {
            line = QStringLiteral("Exec=") + launcherExecProgram(program) + line.mid(oldExec.size());
        }
    }
    // QSaveFile replaces the launcher only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !out.commit()) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

QList<DesktopDataTool> desktopDataTools(const QString& installFolder, const QString& release) {
    QList<DesktopDataTool> tools;
    // Whether the current install folder has the generated output decides; the tool then targets
    // the same subfolder of the release.
    if (QFileInfo::exists(installFolder + QStringLiteral("/share/mime/mime.cache"))) {
        tools.append({QStringLiteral("update-mime-database"), {release + QStringLiteral("/share/mime")}});
    }
    if (QFileInfo::exists(installFolder + QStringLiteral("/share/applications/mimeinfo.cache"))) {
        tools.append(
            {QStringLiteral("update-desktop-database"), {release + QStringLiteral("/share/applications")}});
    }
    return tools;
}

} // namespace loomia::updates
