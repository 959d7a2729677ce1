#pragma once

#include "updates/framework/UpdateError.h"
#include "updates/framework/UpdateItem.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace loomia::updates {

// The running installation and the machine it runs on.
struct HostVersion {
    QString version;
    QString build;
    // uname machine name, e.g. "x86_64".
    QString architecture;
    // The C library version, e.g. "2.36".
    QString systemVersion;

    // This machine (uname's machine name, the running C library) with the
    // given installed release.
    static HostVersion thisMachine(QString version, QString build);
};

// Orders version texts: pieces of digits compare as numbers, other pieces
// as text, a number is newer than a text in the same place, and with equal
// leading pieces the longer text is newer ("1.10" > "1.9", "1.9.1" > "1.9").
// Negative, zero or positive like strcmp.
int compareVersions(const QString& left, const QString& right);

// Orders releases by version, then by build.
int compareReleases(const QString& leftVersion, const QString& leftBuild, const QString& rightVersion,
                    const QString& rightBuild);

bool itemFits(const UpdateItem& item, const HostVersion& host);

// What a check found: the newest fitting item newer than the installed
// release, or why there is none.
using UpdateSelection = std::variant<UpdateItem, NoUpdateReason>;
UpdateSelection selectUpdate(const QList<UpdateItem>& items, const HostVersion& host);

} // namespace loomia::updates
