/*
 * Turns raw tool output into log text and keeps the log within its size limit, counted in
 * clusters. clean masks the secret, drops evaluation-notice lines, splits on line feeds while
 * keeping CR LF pairs together, filters banner lines, neutralises tool names and translates line
 * by line. It then masks again, normalises carriage returns, removes backspaces and escapes
 * invisible characters. append relies on characters_ matching the log's cluster count, which reset
 * restores after the log is replaced wholesale.
 */
#include "model/JobLog.h"

#include "engine/text/Utf8.h"
#include "engine/text/VisibleText.h"
#include "model/Graphemes.h"

#include <algorithm>
#include <array>
#include <regex>

namespace loomia {

namespace {

// The RAR tools' evaluation notice and trial banner.
constexpr std::string_view evaluationNotice = "Evaluation copy. Please register.";

bool isTrialBanner(std::string_view trimmed) {
    if (!trimmed.starts_with("Trial version")) {
        return false;
    }
    // The regex runs only after the cheap prefix test. regex_match needs the whole trimmed line to
    // match, e.g. "Trial version  Type 'unrar -?' for help".
    static const std::regex banner(R"(Trial version\s+Type '?(un)?rar -\?'? for help)");
    return std::regex_match(trimmed.begin(), trimmed.end(), banner);
}

char lower(char c) {
    // ASCII only: other bytes compare unchanged, and only the text side is lowered, so callers
    // pass the word in lower case.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Replaces every ASCII-case-insensitive occurrence of `word` (lower case).
std::string replaceIgnoringCase(std::string_view text, std::string_view word, std::string_view replacement) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t i = 0; i + word.size() <= text.size();) {
        bool match = true;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (lower(text[i + k]) != word[k]) {
                match = false;
                break;
            }
        }
        if (match) {
            result.append(text.substr(from, i - from));
            result.append(replacement);
            i += word.size();
            from = i;
        } else {
            ++i;
        }
    }
    // With no match, from stays at 0, since each match moves it past the non-empty word; the input
    // is then returned as is.
    if (from == 0) {
        return std::string(text);
    }
    result.append(text.substr(from));
    return result;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + with.size())) {
        text.replace(pos, what.size(), with);
    }
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return lower(a) == b; }) != text.end();
}

} // namespace

std::string JobLog::removeEvaluationNotice(std::string_view text) {
    if (text.find(evaluationNotice) == std::string_view::npos) {
        return std::string(text);
    }
    std::string result;
    bool firstKept = true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Only a piece that is exactly the notice after trimming is dropped, e.g. "a", the notice,
        // "b" on three lines become "a" and "b" on two.
        if (trimWhitespace(piece) != evaluationNotice) {
            if (!firstKept) {
                result.push_back('\n');
            }
            result.append(piece);
            firstKept = false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

bool JobLog::keepLine(std::string_view line) {
    const std::string_view trimmed = trimWhitespace(line);
    if (isTrialBanner(trimmed)) {
        return false;
    }
    if (trimmed.find("Copyright") == std::string_view::npos) {
        return true;
    }
    static constexpr std::array<std::string_view, 5> banners{"RAR ", "UNRAR ", "7-Zip",
                                                             "Copyright (C) Con Kolivas", "Based on rzip"};
    return std::none_of(banners.begin(), banners.end(),
                        [trimmed](std::string_view start) { return trimmed.starts_with(start); });
}

std::string JobLog::neutralToolNames(std::string text,
                                     const std::function<std::string(std::string_view)>& translate) {
    if (containsIgnoringCase(text, "unrar")) {
        text = replaceIgnoringCase(text, "unrar", translate("Archivwerkzeug"));
    }
    if (containsIgnoringCase(text, "rarlab")) {
        text = replaceIgnoringCase(text, "rarlab", translate("Werkzeuganbieter"));
    }
    return text;
}

std::string JobLog::clean(std::string_view text, std::string_view secret, const Translator& translator) {
    // The password is masked on the raw text first: a password that contains
    // a tool name or a translatable word would otherwise slip through.
    std::string raw(text);
    if (!secret.empty()) {
        replaceAll(raw, secret, mask);
    }
    const std::string noticeFree = removeEvaluationNotice(raw);

    // Split at line feeds; a line feed right after a carriage return stays
    // inside its piece (the pair is one character).
    std::string kept;
    bool firstKept = true;
    std::size_t start = 0;
    std::size_t search = 0;
    for (;;) {
        std::size_t end = noticeFree.find('\n', search);
        // E.g. "a\r\nb\nc" yields the pieces "a\r\nb" and "c": search moves past the pair while
        // start stays put.
        if (end != std::string::npos && end > 0 && noticeFree[end - 1] == '\r') {
            search = end + 1;
            continue;
        }
        const std::string_view line(noticeFree.data() + start,
                                    (end == std::string::npos ? noticeFree.size() : end) - start);
        if (keepLine(line)) {
            if (!firstKept) {
                kept.push_back('\n');
            }
            kept.append(line);
            firstKept = false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = search = end + 1;
    }

    std::string result = translator.lines(neutralToolNames(std::move(kept), translator.text));
    // Masked again, because the secret can reappear in text produced by name replacement or
    // translation.
    if (!secret.empty()) {
        replaceAll(result, secret, mask);
    }
    // This runs after line filtering, so each CR LF kept inside a piece becomes two line feeds.
    std::replace(result.begin(), result.end(), '\r', '\n');
    std::erase(result, '\b');
    // Names in the tools' lines show what they hold: a right-to-left
    // override or a control character becomes a visible escape.
    if (needsVisibleEscapes(result, LineBreaks::kept)) {
        result = visibleText(result, LineBreaks::kept);
    }
    return result;
}

void JobLog::append(std::string& log, std::string_view cleaned, std::string_view heading) {
    const bool joins = graphemeJoins(log, cleaned);
    log.append(cleaned);
    // When cleaned's first cluster continues the log's last one, one fewer is added. A log ending
    // in a carriage return, plus a line feed and "x", adds 1 cluster, not 2.
    characters_ += graphemeCount(cleaned) - (joins ? 1 : 0);
    if (characters_ > limit) {
        // Keeps exactly `kept` clusters: at 250,010 clusters the cut falls where cluster 50,010
        // starts, leaving 200,000.
        const std::size_t cut = graphemeOffset(log, characters_ - kept);
        std::string shortened;
        shortened.reserve(heading.size() + (log.size() - cut));
        shortened.append(heading);
        shortened.append(log, cut, std::string::npos);
        // The kept part starts at a cluster boundary, so only the seam with
        // the heading needs a look, not the whole text.
        const bool seamJoins = graphemeJoins(heading, std::string_view(log).substr(cut));
        log = std::move(shortened);
        // Recounted from its parts rather than rescanned: the heading's clusters plus the kept
        // ones, less one if they merge at the seam.
        characters_ = graphemeCount(heading) + kept - (seamJoins ? 1 : 0);
    }
}

void JobLog::reset(std::string_view log) {
    // Needed after any wholesale change of the log, since append trusts characters_ to match it.
    characters_ = graphemeCount(log);
}

} // namespace loomia
