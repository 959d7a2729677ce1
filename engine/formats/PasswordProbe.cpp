// Before an extraction: does the archive need a password, and which one
// does it accept?  One listing to find out, then one test per candidate.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/ReadingScope.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/formats/sevenzip/SevenZipProbeListing.h"
#include "engine/process/PasswordLine.h"
#include "engine/text/PathExtension.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace loomia {

namespace {

// Kinds 7-Zip can find encryption in.
constexpr std::array<std::string_view, 13> probedExtensions{"rar", "7z",   "zip", "zipx", "jar", "war", "ipa",
                                                            "apk", "appx", "xpi", "aar",  "001", "exe"};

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
    forgetPasswordConfirmation();
    const std::string ext = lowerExtension(archive);
    if (std::find(probedExtensions.begin(), probedExtensions.end(), ext) == probedExtensions.end()) {
        return initial;
    }
    withFileSystemMessages([&] { requireRegularFile(archive); });
    const ReadingScope reading = withFileSystemMessages([&] { return ReadingScope(*this); });
    const SevenZipPassword probeSecret = sevenZipReadPassword(initial, "-p-");
    // Decided as the listing streams: an encrypted entry, or 7-Zip's
    // complaint about the stand-in password when the names are encrypted too.
    SevenZipProbeListing listing;
    RunOptions listingOptions = captured(probeSecret, true);
    listingOptions.captureInto = &listing;
    run(tool("7zz"), sevenZipArguments({"l", "-slt", "-ba"}, probeSecret, archive), listingOptions);
    if (!listing.encryptedEntry() && !listing.passwordComplaint()) {
        return initial;
    }
    const ArchiveFailure cancelled{std::string(cancelledMessage)};
    if (isCancelled()) {
        throw cancelled;
    }

    const bool zipFamily = isZipFamily(archive);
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
        try {
            if (zipFamily) {
                // The ZIP reader's own test, as the user knows it (its lines
                // in the log, the first part of the bar); the extraction that
                // follows does not repeat it.
                testZipFamily(*this, archive, candidate);
            } else {
                const SevenZipPassword secret = sevenZipReadPassword(candidate, "-p-");
                run(tool("7zz"), sevenZipArguments({"t", "-y"}, secret, archive), captured(secret, false));
            }
            confirmPassword(archive, candidate, listing.entries());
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

namespace {

std::optional<struct stat> fileStatus(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status;
}

std::int64_t modifiedNanoseconds(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

} // namespace

void ArchiveEngine::confirmPassword(const std::filesystem::path& archive, const std::string& password,
                                    std::size_t entries) {
    forgetPasswordConfirmation();
    if (const std::optional<struct stat> status = fileStatus(archive)) {
        confirmation_ = PasswordConfirmation{
            status->st_dev, status->st_ino, status->st_size, modifiedNanoseconds(*status), password, entries};
    }
}

void ArchiveEngine::forgetPasswordConfirmation() {
    if (confirmation_) {
        wipePassword(confirmation_->password);
        confirmation_.reset();
    }
}

std::optional<std::size_t> ArchiveEngine::takePasswordConfirmation(const std::filesystem::path& archive,
                                                                   const std::string& password) {
    if (!confirmation_) {
        return std::nullopt;
    }
    const PasswordConfirmation& confirmed = *confirmation_;
    const std::optional<struct stat> status = fileStatus(archive);
    // The same file, unchanged since its test, and the same password.
    const bool holds = status && status->st_dev == confirmed.device && status->st_ino == confirmed.inode &&
                       status->st_size == confirmed.size &&
                       modifiedNanoseconds(*status) == confirmed.modifiedNanoseconds &&
                       confirmed.password == password;
    const std::size_t entries = confirmed.entries;
    forgetPasswordConfirmation();
    return holds ? std::optional<std::size_t>(entries) : std::nullopt;
}

} // namespace loomia
