#include "engine/formats/tar/HardLinksToLinks.h"

namespace loomia {

namespace {

constexpr std::string_view linkArrow = " -> ";
constexpr std::string_view hardLinkWords = " link to ";

// The part of a verbose line after its eight fields (mode, links, owner,
// group, size and three of the date), or none for a line of another shape.
std::optional<std::string_view> namePart(std::string_view line) {
    std::size_t at = 0;
    for (int field = 0; field < 8; ++field) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const std::size_t end = line.find(' ', at);
        if (at >= line.size() || end == std::string_view::npos) {
            return std::nullopt;
        }
        at = end;
    }
    if (at + 1 >= line.size()) {
        return std::nullopt;
    }
    return line.substr(at + 1);
}

} // namespace

HardLinksToLinks::HardLinksToLinks(std::string messagePrefix) : messagePrefix_(std::move(messagePrefix)) {}

void HardLinksToLinks::take(std::string_view piece, std::string& kept) {
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            pending_.append(piece);
            return;
        }
        if (pending_.empty()) {
            line(piece.substr(0, end), kept);
        } else {
            pending_.append(piece.substr(0, end));
            line(pending_, kept);
            pending_.clear();
        }
        piece.remove_prefix(end + 1);
    }
}

void HardLinksToLinks::end(std::string& kept) {
    if (!pending_.empty()) {
        line(pending_, kept);
        pending_.clear();
    }
    // A hard link listed before the link it points at.
    for (const std::string& target : hardLinkTargets_) {
        if (!found_ && linkNames_.contains(target)) {
            found_ = target;
        }
    }
}

void HardLinksToLinks::line(std::string_view text, std::string& kept) {
    if (text.empty()) {
        return;
    }
    if (text.starts_with(messagePrefix_)) {
        // The tool's messages reach the log should the listing fail.
        kept.append(text);
        kept.push_back('\n');
        return;
    }
    ++entries_;
    const std::optional<std::string_view> name = namePart(text);
    if (!name) {
        return;
    }
    if (text.front() == 'l') {
        for (std::size_t at = name->find(linkArrow); at != std::string_view::npos;
             at = name->find(linkArrow, at + 1)) {
            linkNames_.emplace(name->substr(0, at));
        }
        return;
    }
    for (std::size_t at = name->find(hardLinkWords); at != std::string_view::npos;
         at = name->find(hardLinkWords, at + 1)) {
        std::string target(name->substr(at + hardLinkWords.size()));
        if (!found_ && linkNames_.contains(target)) {
            found_ = std::string(*name);
        }
        hardLinkTargets_.insert(std::move(target));
    }
}

} // namespace loomia
