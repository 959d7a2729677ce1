/*
 * Orders version and build texts and picks the release a feed offers to this machine.
 * compareVersions splits each text into runs of digits and runs of other characters and compares
 * them pair by pair with comparePiece. compareReleases applies this to the version, then to the
 * build. itemFits filters by architecture and C library version. selectUpdate scans the items once
 * for the newest fitting one, and explains why when that one is not newer than the installed
 * release.
 */
#include "updates/framework/UpdateSelection.h"

#include <QRegularExpression>

#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include <algorithm>

namespace loomia::updates {

namespace {

QStringList versionPieces(const QString& text) {
    // Runs of digits, runs of letters; separators only divide.
    static const QRegularExpression piece(QStringLiteral("[0-9]+|[^0-9.\\-_+ ]+"));
    QStringList pieces;
    auto matches = piece.globalMatch(text);
    while (matches.hasNext()) {
        pieces.append(matches.next().captured());
    }
    return pieces;
}

bool isDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

int comparePiece(const QString& left, const QString& right) {
    if (isDigits(left) && isDigits(right)) {
        // Long digit runs compare by length first, so no number overflows.
        QString a = left;
        QString b = right;
        // Leading zeros are dropped first, so "007" and "7" compare equal; a lone "0" is kept.
        while (a.size() > 1 && a.front() == QLatin1Char('0')) {
            a.remove(0, 1);
        }
        while (b.size() > 1 && b.front() == QLatin1Char('0')) {
            b.remove(0, 1);
        }
        if (a.size() != b.size()) {
            return a.size() < b.size() ? -1 : 1;
        }
        // With equal lengths, character order gives numeric order, e.g. "19" against "23" gives 19
        // before 23.
        return a.compare(b);
    }
    // A number is newer than a text piece in the same place ("1.0" > "1.beta").
    if (isDigits(left) != isDigits(right)) {
        return isDigits(left) ? 1 : -1;
    }
    // Two text pieces compare as case-sensitive text, so "beta" sorts before "rc".
    return left.compare(right);
}

} // namespace

HostVersion HostVersion::thisMachine(QString version, QString build) {
    // names starts zeroed, so if uname fills nothing the architecture is empty.
    utsname names{};
    ::uname(&names);
    return {std::move(version), std::move(build), QString::fromLatin1(names.machine),
            QString::fromLatin1(gnu_get_libc_version())};
}

int compareVersions(const QString& left, const QString& right) {
    const QStringList a = versionPieces(left);
    const QStringList b = versionPieces(right);
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const int order = comparePiece(a[i], b[i]); order != 0) {
            return order;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // With equal leading pieces, the text with more pieces is newer, so "1.0" is newer than "1".
    return a.size() < b.size() ? -1 : 1;
}

int compareReleases(const QString& leftVersion, const QString& leftBuild, const QString& rightVersion,
                    const QString& rightBuild) {
    if (const int order = compareVersions(leftVersion, rightVersion); order != 0) {
        return order;
    }
    return compareVersions(leftBuild, rightBuild);
}

bool itemFits(const UpdateItem& item, const HostVersion& host) {
    // Architecture names must match exactly, e.g. "x86_64".
    if (!item.architectures.isEmpty() && !item.architectures.contains(host.architecture)) {
        return false;
    }
    // Example: a host C library "2.35" against a minimum of "2.36" compares as -1, so the item
    // does not fit.
    return item.minimumSystem.isEmpty() || compareVersions(host.systemVersion, item.minimumSystem) >= 0;
}

UpdateSelection selectUpdate(const QList<UpdateItem>& items, const HostVersion& host) {
    if (items.isEmpty()) {
        return NoUpdateReason::nothingOffered;
    }
    const auto newer = [](const UpdateItem& a, const UpdateItem& b) {
        return compareReleases(a.version, a.build, b.version, b.build) > 0;
    };
    const UpdateItem* newestFitting = nullptr;
    bool newerThanInstalledExists = false;
    for (const UpdateItem& item : items) {
        // Items that do not fit still count here, so the result can say that a newer release
        // exists but not for this machine.
        if (compareReleases(item.version, item.build, host.version, host.build) > 0) {
            newerThanInstalledExists = true;
        }
        // Only a strictly newer item replaces the current pick, so among equal releases the first
        // one listed is kept.
        if (itemFits(item, host) && (newestFitting == nullptr || newer(item, *newestFitting))) {
            newestFitting = &item;
        }
    }
    if (newestFitting == nullptr) {
        return NoUpdateReason::noneFitsThisMachine;
    }
    const int order = compareReleases(newestFitting->version, newestFitting->build, host.version, host.build);
    if (order > 0) {
        return *newestFitting;
    }
    // Something newer is offered, only not for this machine.
    if (newerThanInstalledExists) {
        return NoUpdateReason::noneFitsThisMachine;
    }
    // Every item here is at most the installed release: an equal one gives onLatestVersion, an
    // older one gives installedIsNewer.
    return order == 0 ? NoUpdateReason::onLatestVersion : NoUpdateReason::installedIsNewer;
}

} // namespace loomia::updates
