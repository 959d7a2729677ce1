/*
 * Decides whether the running program sits in a self-contained install folder that the updater may
 * replace, and reads that folder's updater configuration. detect canonicalizes the executable and
 * steps up from its bin folder to the root. It accepts the root only when it is no shared prefix,
 * carries the mark file, and bin holds only loomia* entries. selfContainedProblem checks a
 * release's mark, program and bin folder and says in words which check fails.
 */
#include "updates/framework/InstallLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace loomia::updates {

namespace {

constexpr const char* markName = "share/loomia/self-contained";
constexpr const char* programPrefix = "loomia";

// The list is built once per process; each prefix is compared in canonical form, so a symlinked
// home folder still matches. A prefix that does not exist canonicalizes to empty and so matches no
// root.
bool isSharedPrefix(const QString& root) {
    static const QStringList shared = {QStringLiteral("/"),
                                       QStringLiteral("/usr"),
                                       QStringLiteral("/usr/local"),
                                       QStringLiteral("/opt"),
                                       QStringLiteral("/app"),
                                       QStringLiteral("/snap"),
                                       QStringLiteral("/var"),
                                       QStringLiteral("/home"),
                                       QDir::homePath(),
                                       QDir::homePath() + QStringLiteral("/.local")};
    for (const QString& prefix : shared) {
        if (root == QFileInfo(prefix).canonicalFilePath()) {
            return true;
        }
    }
    return false;
}

// Only Loomia's own programs may sit in the folder that gets replaced.
bool binHoldsOnlyLoomia(const QString& root) {
    // Hidden entries count too. Bin holding loomia and loomia-x passes, bin holding loomia and
    // bash fails, and an empty or missing bin passes.
    const QStringList programs =
        QDir(root + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return std::all_of(programs.begin(), programs.end(),
                       [](const QString& name) { return name.startsWith(QLatin1String(programPrefix)); });
}

} // namespace

QString selfContainedProblem(const QString& root) {
    const QFileInfo mark(root + QLatin1Char('/') + QLatin1String(markName));
    // The checks run in order, and only the first problem is reported.
    if (!mark.isFile()) {
        return QStringLiteral("it has no mark of a self-contained install (") + QLatin1String(markName) +
               QStringLiteral("): install it with LOOMIA_SELF_CONTAINED_INSTALL or the component "
                              "\"self-contained\"");
    }
    const QFileInfo program(root + QStringLiteral("/bin/loomia"));
    if (!program.isFile() || !program.isExecutable()) {
        return QStringLiteral("it holds no program bin/loomia");
    }
    if (!binHoldsOnlyLoomia(root)) {
        return QStringLiteral("its bin folder holds programs other than Loomia's (loomia*)");
    }
    return {};
}

std::optional<InstallLocation> InstallLocation::detect(const QString& executable) {
    // Canonicalizing resolves symlinks, so a link elsewhere to the program is judged by where the
    // program really lives. A missing file canonicalizes to empty and fails exists().
    const QFileInfo program(QFileInfo(executable).canonicalFilePath());
    if (!program.exists()) {
        return std::nullopt;
    }
    const QDir bin = program.dir();
    if (bin.dirName() != QLatin1String("bin")) {
        return std::nullopt;
    }
    // Canonicalizing the parent removes the "..": /x/loomia/bin/loomia gives root /x/loomia and
    // program bin/loomia.
    const QString root = QFileInfo(bin.absolutePath() + QStringLiteral("/..")).canonicalFilePath();
    if (root.isEmpty() || isSharedPrefix(root) || !QFileInfo(root + QLatin1Char('/') + markName).isFile() ||
        !binHoldsOnlyLoomia(root)) {
        return std::nullopt;
    }
    // The program name is the canonical file name, not the name the program was started under.
    return InstallLocation{root, QStringLiteral("bin/") + program.fileName()};
}

std::optional<UpdaterConfiguration> UpdaterConfiguration::load(const QString& path) {
    QFile file(path);
    // The file is a few lines; anything large is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        return std::nullopt;
    }
    // Invalid JSON or a non-object gives an empty object; the feed address is then empty and the
    // check below rejects it.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    UpdaterConfiguration configuration;
    // StrictMode marks a malformed address invalid instead of repairing it.
    configuration.feedUrl = QUrl(object.value(QLatin1String("feed")).toString(), QUrl::StrictMode);
    configuration.publicKey =
        QByteArray::fromBase64(object.value(QLatin1String("publicKey")).toString().toLatin1());
    if (configuration.feedUrl.isEmpty() || !configuration.feedUrl.isValid()) {
        return std::nullopt;
    }
    return configuration;
}

QString UpdaterConfiguration::fileIn(const QString& root) {
    return root + QStringLiteral("/share/loomia/updates.json");
}

} // namespace loomia::updates
