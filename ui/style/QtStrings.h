#pragma once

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

} // namespace loomia
