#pragma once

#include <QString>
#include <QVariantMap>

namespace loomia::updates {

// An error the updater reports to its driver and its delegate hands back:
// a domain and a code (as on other platforms' error objects) and a
// dictionary of extra information.
struct UpdateError {
    QString domain;
    int code = 0;
    QVariantMap userInfo;

    // The updater's own domain.
    static constexpr const char* updaterDomain = "Loomia.Updater";
    // userInfo key of the human-readable description (never shown to the
    // user by the windows, kept for logs).
    static constexpr const char* descriptionKey = "description";
    // userInfo key of the number why a check found no update (see NoUpdateReason).
    static constexpr const char* noUpdateReasonKey = "noUpdateReason";

    QString description() const { return userInfo.value(descriptionKey).toString(); }

    static UpdateError make(int code, const QString& description) {
        return {
            QString::fromLatin1(updaterDomain), code, {{QString::fromLatin1(descriptionKey), description}}};
    }
};

// The updater's error codes.
namespace UpdateErrorCode {
inline constexpr int notConfigured = 1001;
// The install folder (or the folder that holds it) is not writable.
inline constexpr int installFolderNotWritable = 1003;
// Another user can change the folder that holds the install folder (or the
// install folder itself): nothing can be staged there privately.
inline constexpr int installFolderShared = 1004;
inline constexpr int feedFailed = 2001;
inline constexpr int downloadFailed = 2002;
// The install folder's file system has no room for the download or the release.
inline constexpr int notEnoughSpace = 2003;
// The download carries no signature or a wrong one.
inline constexpr int signatureInvalid = 3001;
// The download has the wrong length or cannot be unpacked safely.
inline constexpr int downloadDamaged = 3002;
inline constexpr int installFailed = 4001;
// Part of the no-update result, not a failure.
inline constexpr int noUpdate = 5001;
} // namespace UpdateErrorCode

// Why a check found no update (the number under noUpdateReasonKey).
enum class NoUpdateReason : int {
    // The feed offers nothing (or nothing that could be read).
    nothingOffered = 0,
    // The newest fitting version is the installed one.
    onLatestVersion = 1,
    // The installed version is newer than everything offered.
    installedIsNewer = 2,
    // A newer version exists but none fits this machine's architecture or system.
    noneFitsThisMachine = 3,
};

} // namespace loomia::updates
