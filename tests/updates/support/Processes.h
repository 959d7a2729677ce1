#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace loomia::test {

// Processes whose command line holds `text` (this process aside).
QList<qint64> processesWith(const QByteArray& text);

// The update helper at work on a staging folder in `folder`: of the helper
// and its guardian (a fork with the same command line), the one the other
// descends from.  0 while there is none.
qint64 updateHelperWorkingIn(const QString& folder);

// Processes whose program lies below `folder` (also once it is deleted).
QList<qint64> programsRunningBelow(const QString& folder);

} // namespace loomia::test
