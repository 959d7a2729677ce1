#include "tools/xad/LsarList.h"

#include "tools/xad/RarVolumes.h"
#include "tools/xad/XadProcess.h"

#include <iostream>
#include <stdexcept>

namespace loomia::xad {

namespace {

bool mentionsPassword(const std::string& text) {
    return text.find("requires a password") != std::string::npos ||
           text.find("wrong password") != std::string::npos;
}

// The JSON object within lsar's output (a warning may precede it).
std::optional<XadListing> parse(const std::string& text) {
    const auto start = text.find('{');
    if (start == std::string::npos) {
        return std::nullopt;
    }
    try {
        return parseLsarJson(std::string_view(text).substr(start));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// lsar ends a set quietly where it finds no further volume, leaving out the
// entries that continue there; the last volume it read says whether one follows.
bool lastVolumeMissing(const XadListing& listing) {
    return !listing.volumes.empty() && continuesInNextVolume(listing.volumes.back());
}

// Encrypted headers: lsar asks for the password on a terminal only in its
// text forms, so the verbose text is read here instead of the JSON.
LsarListResult listHiddenNames(const std::filesystem::path& archive, const std::string& password) {
    LsarListResult result;
    std::string text;
    const int status = runXad(LOOMIA_LSAR, {"-L", pathArgument(archive)}, password,
                              [&](std::string_view line) { text.append(line).append("\n"); });
    if (status == 0) {
        result.listing = parseLsarVerbose(text);
        return result;
    }
    result.status = status;
    result.wrongPassword = text.find("wrong password") != std::string::npos;
    result.output = std::move(text);
    return result;
}

} // namespace

LsarListResult listArchive(const std::filesystem::path& archive,
                           const std::function<std::optional<std::string>()>& password) {
    LsarListResult result;
    XadOutput out = captureXad(LOOMIA_LSAR, {"-j", pathArgument(archive)});
    if (out.status != 0 && mentionsPassword(out.text)) {
        const std::optional<std::string> secret = password();
        if (!secret) {
            result.needsPassword = true;
            result.status = out.status;
            result.output = std::move(out.text);
            return result;
        }
        return listHiddenNames(archive, *secret);
    }
    std::optional<XadListing> listing = parse(out.text);
    if (out.status == 0 && listing && !listing->error && !lastVolumeMissing(*listing)) {
        result.listing = std::move(listing);
        return result;
    }
    result.status = out.status == 0 ? 1 : out.status;
    if (out.status == 0 && listing && !listing->error) {
        result.output = "lsar: " + archive.string() + ": the next volume of the set was not found\n";
    } else if (listing && listing->error) {
        // Damaged or unreadable: lsar lists what it could read and names an error.
        result.output = "lsar: " + archive.string() + ": cannot read the archive (error " +
                        std::to_string(*listing->error) + ")\n";
    } else {
        result.output = std::move(out.text);
    }
    return result;
}

std::optional<std::string> readPasswordLine() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    // A carriage return is part of the password, as 7-Zip and unrar take it.
    return line;
}

} // namespace loomia::xad
