#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace loomia {

// The cleaning and size rules of the job log.  The model keeps the log text
// itself (it is observed); this class turns tool output into log text and
// keeps a running character count so the size limit never needs a re-scan.
class JobLog {
public:
    static constexpr std::size_t limit = 250000;
    static constexpr std::size_t kept = 200000;
    static constexpr std::string_view mask = "\u2022\u2022\u2022\u2022";

    // How text reaches the interface language: one German text, and a whole
    // text line by line.
    struct Translator {
        std::function<std::string(std::string_view)> text;
        std::function<std::string(std::string_view)> lines;
    };

    // Drops the RAR tools' evaluation-notice lines.
    static std::string removeEvaluationNotice(std::string_view text);
    // False for the tools' banner and copyright lines.
    static bool keepLine(std::string_view line);
    // Every "unrar" and "rarlab", in any letter case, replaced by the neutral
    // words "Archivwerkzeug" and "Werkzeuganbieter" through `translate`.
    static std::string neutralToolNames(std::string text,
                                        const std::function<std::string(std::string_view)>& translate);
    // Steps 1 to 6 of an append: notices, banner filter, tool names,
    // translation, masking, carriage returns and backspaces; then control
    // and bidirectional formatting characters as visible escapes.
    static std::string clean(std::string_view text, std::string_view secret, const Translator& translator);

    // Appends cleaned text to `log` and applies the size limit (the header
    // plus the last 200,000 characters once it passes 250,000).
    void append(std::string& log, std::string_view cleaned, std::string_view heading);
    // Recounts after the log was replaced as a whole.
    void reset(std::string_view log);
    std::size_t characters() const { return characters_; }

private:
    std::size_t characters_ = 0;
};

} // namespace loomia
