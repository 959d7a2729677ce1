#pragma once

#include "updates/framework/UpdateItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace loomia::updates {

// Reads the update feed, a JSON document:
//
//   {"items": [{"version": "1.5", "build": "27",
//               "critical": false, "informationOnly": false,
//               "informationUrl": "https://…", "releaseNotes": "<p>…</p>",
//               "releaseNotesUrl": "https://…",
//               "url": "https://…/Loomia-1.5-x86_64.tar.xz", "length": 123456,
//               "signature": "<base64 Ed25519>",
//               "architectures": ["x86_64"], "minimumGlibc": "2.36"}]}
//
// Items without version or build, and installable items without a download
// address or a positive length, are left out.  A missing signature is kept
// as empty: such a download is refused when it arrives.  Returns none when
// the text is not such a document.
std::optional<QList<UpdateItem>> parseUpdateFeed(const QByteArray& json);

// One item in the form above (the signing tool writes feeds with it).
QJsonObject updateFeedItem(const UpdateItem& item);
// A whole feed of these items.
QByteArray updateFeed(const QList<UpdateItem>& items);

} // namespace loomia::updates
