#include "engine/formats/tar/TarNameListing.h"

namespace loomia {

std::string unescapeTarName(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            name += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (i + 3 < text.size() && octal(next) && octal(text[i + 2]) && octal(text[i + 3])) {
            name += static_cast<char>(((next - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
            continue;
        }
        constexpr std::string_view letters = "abfnrtv\\";
        constexpr std::string_view bytes = "\a\b\f\n\r\t\v\\";
        if (const std::size_t at = letters.find(next); at != std::string_view::npos) {
            name += bytes[at];
            ++i;
        } else {
            name += '\\';
        }
    }
    return name;
}

std::optional<TarListedEntry> parseVerboseTarLine(std::string_view line) {
    // Eight fields separated by blanks (the date is three), then one blank.
    std::size_t at = 0;
    std::string_view fields[8];
    for (std::string_view& field : fields) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const std::size_t end = line.find(' ', at);
        if (at >= line.size() || end == std::string_view::npos) {
            return std::nullopt;
        }
        field = line.substr(at, end - at);
        at = end;
    }
    if (fields[0].size() < 10 || at + 1 >= line.size()) {
        return std::nullopt;
    }
    std::string_view name = line.substr(at + 1);
    const char kind = fields[0].front();
    if (kind == 'l') {
        name = name.substr(0, name.find(" -> "));
    } else if (kind == '-' && fields[1] != "1") {
        name = name.substr(0, name.find(" link to "));
    }
    TarListedEntry entry{unescapeTarName(name), kind == 'd', std::nullopt};
    std::uint64_t size = 0;
    const std::string_view digits = fields[4];
    if (kind == '-' && !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
        digits.size() < 20) {
        for (const char digit : digits) {
            size = size * 10 + static_cast<std::uint64_t>(digit - '0');
        }
        entry.size = size;
    }
    return entry;
}

TarNameListing::TarNameListing(std::string messagePrefix, std::function<void(TarListedEntry)> onEntry,
                               bool verbose)
    : messagePrefix_(std::move(messagePrefix)), onEntry_(std::move(onEntry)), verbose_(verbose) {}

void TarNameListing::take(std::string_view piece, std::string& kept) {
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

void TarNameListing::end(std::string& kept) {
    if (!pending_.empty()) {
        line(pending_, kept);
        pending_.clear();
        pending_.shrink_to_fit();
    }
}

void TarNameListing::line(std::string_view text, std::string& kept) {
    if (!text.empty() && !text.starts_with(messagePrefix_)) {
        if (!verbose_) {
            std::string name = unescapeTarName(text);
            const bool folder = name.ends_with('/');
            onEntry_(TarListedEntry{std::move(name), folder, std::nullopt});
        } else if (std::optional<TarListedEntry> entry = parseVerboseTarLine(text)) {
            onEntry_(std::move(*entry));
        }
    }
    // The log gets the listing's end: once the kept text is twice the limit,
    // everything before the last `keptLimit` bytes goes, from a line's start.
    kept.append(text);
    kept.push_back('\n');
    if (kept.size() > 2 * keptLimit) {
        const std::size_t cut = kept.find('\n', kept.size() - keptLimit);
        kept.erase(0, cut == std::string::npos ? kept.size() : cut + 1);
    }
}

} // namespace loomia
