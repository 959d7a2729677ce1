/*
 * Name rules for split archives, plus file-system helpers that report failure as empty or false.
 * The suffix finders scan from the end of a name: endsWithIgnoringCase compares against a
 * lower-case literal using ASCII-only folding, and partBefore walks back over digits and then
 * checks for ".part". stemThen and equalIgnoringCase use foldCase from the collation module
 * instead. listFolder, isRegularFile and standardised give the callers one path form and one error
 * convention.
 */
#include "engine/volumes/VolumeNames.h"

#include "engine/text/TextCollation.h"

namespace loomia::volumes {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII letters change; bytes of multi-byte UTF-8 pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// name ends with literal (ASCII, lower case) ignoring case.
bool endsWithIgnoringCase(std::string_view name, std::string_view literal) {
    if (name.size() < literal.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - literal.size());
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (lower(tail[i]) != literal[i]) {
            return false;
        }
    }
    return true;
}

// Start of a trailing ".part" + digits, where `digits` accepts the run.
template <typename Digits>
std::optional<std::size_t> partBefore(std::string_view name, std::size_t end, Digits digits) {
    // Example: "a.part12" with end 8 walks start back to 6, hands "12" to digits, finds "a.part"
    // ending in ".part" and returns 1.
    std::size_t start = end;
    while (start > 0 && isDigit(name[start - 1])) {
        --start;
    }
    if (start == end || !digits(name.substr(start, end - start))) {
        return std::nullopt;
    }
    if (!endsWithIgnoringCase(name.substr(0, start), ".part")) {
        return std::nullopt;
    }
    // The ".part" check above ensures start is at least 5.
    return start - 5;
}

bool anyDigits(std::string_view) {
    return true;
}

} // namespace

std::optional<std::size_t> partRarSuffix(std::string_view name) {
    if (!endsWithIgnoringCase(name, ".rar")) {
        return std::nullopt;
    }
    // "x.Part01.RAR" has 12 characters, so end is 8; the digits "01" begin at 6, and the function
    // returns 1.
    return partBefore(name, name.size() - 4, anyDigits);
}

std::optional<std::size_t> firstPartRarSuffix(std::string_view name) {
    if (!endsWithIgnoringCase(name, ".rar")) {
        return std::nullopt;
    }
    return partBefore(name, name.size() - 4, isFirstNumber);
}

bool isFirstNumber(std::string_view digits) {
    // "001" passes because its first non-'0' is its last character, a '1'; "10" fails on the last
    // digit, and "11" fails because its first non-'0' is at index 0.
    return !digits.empty() && digits.back() == '1' && digits.find_first_not_of('0') == digits.size() - 1;
}

// Digits must end the name: "Set.part2" gives 3, and "Set.part2.rar" gives nothing.
std::optional<std::size_t> partSuffix(std::string_view name) {
    return partBefore(name, name.size(), anyDigits);
}

// Only the last four characters are looked at, so a bare ".001" passes and "a.1234" fails.
bool hasNumberedExtension(std::string_view name) {
    const std::size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && isDigit(name[n - 3]) && isDigit(name[n - 2]) &&
           isDigit(name[n - 1]);
}

// Takes the extension without its dot; "R05" passes.
bool isOldRarVolumeExtension(std::string_view extension) {
    return extension.size() == 3 && lower(extension[0]) == 'r' && isDigit(extension[1]) &&
           isDigit(extension[2]);
}

bool stemThen(std::string_view name, std::string_view stem,
              const std::function<bool(std::string_view)>& rest) {
    const std::string lowerName = foldCase(name);
    const std::string lowerStem = foldCase(stem);
    // Both sides are folded before comparing, so the offset into lowerName stays consistent, and
    // rest sees the folded tail.
    return std::string_view(lowerName).starts_with(lowerStem) &&
           rest(std::string_view(lowerName).substr(lowerStem.size()));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return foldCase(a) == foldCase(b);
}

std::filesystem::path standardised(const std::filesystem::path& path) {
    // lexically_normal keeps a trailing separator, so it is stripped here; a lone "/" is left as
    // it is.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> items;
    // Clearing first keeps a stale error from the caller from ending the loop at once.
    error.clear();
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        items.push_back(it->path());
    }
    // A partial listing is discarded, so callers get all entries or none.
    if (error) {
        items.clear();
    }
    return items;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    // An error reads as false.
    return std::filesystem::is_regular_file(path, error);
}

} // namespace loomia::volumes
