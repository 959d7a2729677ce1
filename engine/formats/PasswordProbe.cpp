// Before an extraction: does the archive need a password, and which one
// does it accept?  One listing to find out, then one test per candidate.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/text/PathExtension.h"

#include <algorithm>
#include <array>

namespace loomia {

namespace {

// Kinds 7-Zip can find encryption in.
constexpr std::array<std::string_view, 13> probedExtensions{"rar", "7z",   "zip", "zipx", "jar", "war", "ipa",
                                                            "apk", "appx", "xpi", "aar",  "001", "exe"};

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool hasLine(std::string_view text, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t stop = std::min(text.find_first_of("\n\r\v\f", start), text.size());
        if (text.substr(start, stop - start) == wanted) {
            return true;
        }
        start = stop + 1;
    }
    return false;
}

// Signs of encryption in a listing: an encrypted entry, or 7-Zip's
// complaint about the stand-in password when the names are encrypted too.
bool looksEncrypted(std::string_view output) {
    const std::string lower = lowerAscii(output);
    return hasLine(output, "Encrypted = +") || lower.find("wrong password") != std::string::npos ||
           lower.find("encrypted archive") != std::string::npos;
}

std::vector<std::string> sevenZipArguments(std::initializer_list<std::string> head,
                                           const SevenZipPassword& secret,
                                           const std::filesystem::path& archive) {
    std::vector<std::string> arguments(head);
    arguments.insert(arguments.end(), secret.arguments.begin(), secret.arguments.end());
    arguments.insert(arguments.end(), {"--", archive.string()});
    return arguments;
}

RunOptions captured(const SevenZipPassword& secret, bool allowFailure) {
    RunOptions options;
    options.capture = true;
    options.allowFailure = allowFailure;
    options.stdinPayload = secret.stdinPayload;
    return options;
}

} // namespace

std::string
ArchiveEngine::extractionPassword(const std::filesystem::path& archive, const std::string& initial,
                                  const std::function<std::optional<std::string>(bool)>& request) {
    const std::string ext = lowerExtension(archive);
    if (std::find(probedExtensions.begin(), probedExtensions.end(), ext) == probedExtensions.end()) {
        return initial;
    }
    withFileSystemMessages([&] { requireRegularFile(archive); });
    const SevenZipPassword probeSecret = sevenZipReadPassword(initial, "-p-");
    const std::string listing =
        run(tool("7zz"), sevenZipArguments({"l", "-slt", "-ba"}, probeSecret, archive),
            captured(probeSecret, true));
    if (!looksEncrypted(listing)) {
        return initial;
    }
    const ArchiveFailure cancelled{std::string(cancelledMessage)};
    if (isCancelled()) {
        throw cancelled;
    }

    std::string candidate = initial;
    bool wasWrong = false;
    for (;;) {
        if (candidate.empty()) {
            const std::optional<std::string> answer = request(wasWrong);
            if (!answer || answer->empty()) {
                // Declining ends the whole run: the engine stays stopped.
                cancel();
                throw cancelled;
            }
            candidate = *answer;
        }
        const SevenZipPassword secret = sevenZipReadPassword(candidate, "-p-");
        try {
            run(tool("7zz"), sevenZipArguments({"t", "-y"}, secret, archive), captured(secret, false));
            return candidate;
        } catch (...) {
            if (isCancelled()) {
                throw;
            }
        }
        // Any failed test counts as a wrong password; ask again.
        wasWrong = true;
        candidate.clear();
        if (isCancelled()) {
            throw cancelled;
        }
    }
}

} // namespace loomia
