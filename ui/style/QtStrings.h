#pragma once

#include "engine/text/VisibleText.h"

#include <QString>

#include <filesystem>
#include <string_view>

namespace loomia {

// The model speaks UTF-8 and std::filesystem; the views speak QString.
inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
inline std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

// A name from outside (an archive's entry, an archive file) as it is shown:
// control and bidirectional formatting characters as visible escapes, so a
// name never reads as something else or splits its line.
inline QString shownName(std::string_view name) {
    return needsVisibleEscapes(name) ? qs(visibleText(name)) : qs(name);
}
inline QString shownPath(const std::filesystem::path& path) {
    return shownName(std::string_view(path.native()));
}
// A text of lines (a message that may quote names): the same, but its line
// feeds and tabs stay.
inline QString shownLines(std::string_view text) {
    return needsVisibleEscapes(text, LineBreaks::kept) ? qs(visibleText(text, LineBreaks::kept)) : qs(text);
}

} // namespace loomia
