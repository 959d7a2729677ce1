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
// Every item must be an object with a version and a build (each 1 to 64
// characters without control characters), every field it has must have the
// type above, addresses must be absolute, a length a whole number from 1 to
// 2^53, and an installable item needs a download address and a length.  A
// missing signature is kept as empty: such a download is refused when it
// arrives.  Returns none (with `error` saying why) when the text is not
// such a document or any item breaks these rules: a feed half understood
// offers nothing, and says so.
std::optional<QList<UpdateItem>> parseUpdateFeed(const QByteArray& json, QString* error = nullptr);

// One item in the form above (the signing tool writes feeds with it).
QJsonObject updateFeedItem(const UpdateItem& item);
// A whole feed of these items.
QByteArray updateFeed(const QList<UpdateItem>& items);

} // namespace loomia::updates
