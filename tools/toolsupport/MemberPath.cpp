/*
 * Splits an archive member's stored path into checked pieces, refusing any form that could climb
 * out of the target, and joins pieces back with slashes for display.
 */
#include "tools/toolsupport/MemberPath.h"

namespace loomia::tools {

std::optional<std::vector<std::string>> memberPathPieces(std::string_view path, std::string_view separators) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!path.empty() && separators.find(path.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Using <= lets the piece after the last separator be examined; for "a\\.\\b\\" with
    // separators "\\/" the pieces seen are "a", ".", "b" and "", of which only "a" and "b" are
    // kept.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view piece = path.substr(start, end - start);
        if (piece == "..") {
            return std::nullopt;
        }
        // A Windows drive ("C:") makes the rest absolute on the system the
        // archive came from; nothing legitimate starts that way.
        if (pieces.empty() && piece.size() == 2 && piece[1] == ':') {
            return std::nullopt;
        }
        if (!piece.empty() && piece != ".") {
            pieces.emplace_back(piece);
        }
        start = end + 1;
    }
    return pieces;
}

std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const std::string& piece : pieces) {
        if (!joined.empty()) {
            joined += '/';
        }
        joined += piece;
    }
    return joined;
}

} // namespace loomia::tools
