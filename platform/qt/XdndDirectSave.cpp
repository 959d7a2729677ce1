#include "platform/qt/XdndDirectSave.h"

#include "platform/qt/XcbConnection.h"

#include <QSysInfo>

#include <algorithm>

#if defined(LOOMIA_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace loomia {

namespace fs = std::filesystem;

namespace {

// A property longer than this is no file URI anyone means.
constexpr std::uint32_t longestUri = 16384;

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The bytes a percent-encoded path stands for; none when an escape is
// broken or the text holds what a path in a URI may not (a query, a
// fragment, control characters).  Raw spaces and bytes above ASCII, which
// some targets leave unescaped, are taken as they are.
std::optional<std::string> decodedPath(const QByteArray& encoded) {
    std::string path;
    path.reserve(static_cast<std::size_t>(encoded.size()));
    for (qsizetype at = 0; at < encoded.size(); ++at) {
        const char c = encoded[at];
        if (c == '%') {
            const int high = at + 2 < encoded.size() ? hexValue(encoded[at + 1]) : -1;
            const int low = high < 0 ? -1 : hexValue(encoded[at + 2]);
            if (low < 0) {
                return std::nullopt;
            }
            path.push_back(static_cast<char>(high * 16 + low));
            at += 2;
        } else if (c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        } else {
            path.push_back(c);
        }
    }
    return path;
}

// An absolute path naming one item by its plain place: no ".", "..", NUL
// or trailing "/" that could make it mean somewhere else.
bool plainAbsolute(const std::string& path) {
    if (!path.starts_with('/') || path.ends_with('/') || path.find('\0') != std::string::npos) {
        return false;
    }
    for (const fs::path& piece : fs::path(path).relative_path()) {
        if (piece == "." || piece == "..") {
            return false;
        }
    }
    return true;
}

// A letter, then letters, digits, "+", "-" or ".".
bool validScheme(const QByteArray& scheme) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return letter(scheme.front()) && std::all_of(scheme.begin(), scheme.end(), [&](char c) {
               return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
           });
}

bool thisMachine(const QByteArray& host) {
    const QByteArray lower = host.toLower();
    return lower.isEmpty() || lower == "localhost" || lower == QSysInfo::machineHostName().toUtf8().toLower();
}

// Every drag offers on the same window (the one that owns the drag
// selection), and a drag's data lives on until its target says it has
// finished, which may be after the next drag has begun.  Only the newest
// offer is withdrawn, so an older drag never takes away a later one's name.
std::uint64_t& newestOffer() {
    static std::uint64_t number = 0;
    return number;
}

} // namespace

QString XdndDirectSave::format() {
    return QStringLiteral("XdndDirectSave0");
}

XdndDirectSave::Destination XdndDirectSave::destination(const QByteArray& uri) {
    // Some targets end the text with a NUL or a line break.
    QByteArray text = uri;
    while (!text.isEmpty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r')) {
        text.chop(1);
    }
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0 || !validScheme(text.left(colon))) {
        return failed; // no URI at all, such as the offered name left unchanged
    }
    if (text.left(colon).toLower() != "file") {
        return useOtherFormat; // a place only the target can reach
    }
    QByteArray rest = text.mid(colon + 1);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0) {
            return failed;
        }
        if (!thisMachine(rest.mid(2, slash - 2))) {
            return useOtherFormat; // another machine's file
        }
        rest = rest.mid(slash);
    }
    const std::optional<std::string> path = decodedPath(rest);
    if (!path || !plainAbsolute(*path)) {
        return failed;
    }
    return fs::path(*path);
}

XdndDirectSave::XdndDirectSave(std::string proposedName) : name_(std::move(proposedName)) {}

XdndDirectSave::~XdndDirectSave() {
    withdraw();
}

std::unique_ptr<XdndDirectSave> XdndDirectSave::onX11(std::string proposedName) {
#if defined(LOOMIA_HAVE_XCB)
    if (Xcb::connection() != nullptr) {
        return std::unique_ptr<XdndDirectSave>(new XdndDirectSave(std::move(proposedName)));
    }
#endif
    return nullptr;
}

void XdndDirectSave::offer() {
#if defined(LOOMIA_HAVE_XCB)
    xcb_connection_t* connection = Xcb::connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t selection = Xcb::atom(connection, "XdndSelection");
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    // Only a window of this connection: should the drag not hold the
    // selection, another program's window is left alone.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (window == XCB_WINDOW_NONE || (window & ~setup->resource_id_mask) != setup->resource_id_base) {
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Xcb::atom(connection, "XdndDirectSave0"),
                        Xcb::atom(connection, "text/plain"), 8, static_cast<uint32_t>(name_.size()),
                        name_.data());
    xcb_flush(connection);
    window_ = window;
    offer_ = ++newestOffer();
#endif
}

std::optional<QByteArray> XdndDirectSave::targetUri() const {
#if defined(LOOMIA_HAVE_XCB)
    xcb_connection_t* connection = Xcb::connection();
    if (connection == nullptr || window_ == 0) {
        return std::nullopt;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window_, Xcb::atom(connection, "XdndDirectSave0"),
                         XCB_GET_PROPERTY_TYPE_ANY, 0, longestUri / 4),
        nullptr);
    std::optional<QByteArray> uri;
    if (reply && reply->type != XCB_ATOM_NONE && reply->format == 8 && reply->bytes_after == 0) {
        uri = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return uri;
#else
    return std::nullopt;
#endif
}

void XdndDirectSave::withdraw() {
#if defined(LOOMIA_HAVE_XCB)
    xcb_connection_t* connection = window_ != 0 && offer_ == newestOffer() ? Xcb::connection() : nullptr;
    if (connection != nullptr) {
        xcb_delete_property(connection, window_, Xcb::atom(connection, "XdndDirectSave0"));
        xcb_flush(connection);
    }
#endif
    window_ = 0;
}

} // namespace loomia
