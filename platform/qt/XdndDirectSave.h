#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace loomia {

// The X Direct Save exchange (XdndDirectSave0) of one drag on X11.  The
// source offers the file name in a property of the window that owns the drag
// selection; a drop target that takes part writes the place it wants back
// into that property and then asks for the selection in this format.  The
// answer is one letter: saved, use another format, or error.
class XdndDirectSave {
public:
    static constexpr char saved = 'S';
    static constexpr char useOtherFormat = 'F';
    static constexpr char failed = 'E';
    // The drag format and the name of the window property.
    static QString format();

    // Where a drop target's URI lets the file go: a local absolute path, or
    // the answer to give without writing anything.  The URI comes from
    // another program: only file URIs of this machine with a plain path are
    // taken; any other scheme or host asks the target to use another format.
    using Destination = std::variant<std::filesystem::path, char>;
    static Destination destination(const QByteArray& uri);

    // The exchange on this application's X server; none when the
    // application does not run on X11.
    static std::unique_ptr<XdndDirectSave> onX11(std::string proposedName);

    XdndDirectSave(const XdndDirectSave&) = delete;
    XdndDirectSave& operator=(const XdndDirectSave&) = delete;
    ~XdndDirectSave();

    // Offers the name on the window that owns the drag selection.  That is
    // known only once the drag has begun.
    void offer();
    // What the drop target wrote into the property, when it did.
    std::optional<QByteArray> targetUri() const;
    // Removes the property (after the answer, and when the drag goes),
    // unless a later drag has offered its own name since.
    void withdraw();

private:
    explicit XdndDirectSave(std::string proposedName);

    std::string name_;
    std::uint32_t window_ = 0;
    std::uint64_t offer_ = 0;
};

} // namespace loomia
