#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace loomia::updates {

// What a release says it is, inside the release itself:
//
//   <root>/share/loomia/release.json    {"version": "1.5", "build": "30"}
//
// The release tool writes it into every release archive it packs, so the
// archive's signature covers it: after unpacking, the updater holds the
// offered item and the installed release against it.  The install step of a
// self-contained folder writes it too; the installed folder's manifest is
// the release the program reports and compares.
struct ReleaseManifest {
    QString version;
    QString build;

    static constexpr const char* relativePath = "share/loomia/release.json";
    static QString fileIn(const QString& root);

    // A version or build text: 1 to 64 characters, no control characters.
    static bool isReleaseText(const QString& text);

    // None unless the text is a JSON object with a version and a build
    // (each a release text).
    static std::optional<ReleaseManifest> parse(const QByteArray& json);
    // The manifest of the release in `root`; none when it is missing or invalid.
    static std::optional<ReleaseManifest> load(const QString& root);
    QByteArray toJson() const;

    bool operator==(const ReleaseManifest&) const = default;
};

} // namespace loomia::updates
