#pragma once

#include "tools/xad/XadListing.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace loomia::xad {

struct LsarListResult {
    std::optional<XadListing> listing;
    // The headers are encrypted and no password was to be had.
    bool needsPassword = false;
    // The headers are encrypted and the password did not open them.
    bool wrongPassword = false;
    int status = 0;
    std::string output; // lsar's own text when it failed
};

// Lists the archive with "lsar -j".  Only archives whose headers are
// encrypted need a password to be listed; only then is `password` asked,
// and lsar's verbose listing is read, with the password answered on a
// terminal (its JSON form never asks).
LsarListResult listArchive(const std::filesystem::path& archive,
                           const std::function<std::optional<std::string>()>& password);

// One line from standard input without its line feed (a carriage return
// before it stays); none at end of input.
std::optional<std::string> readPasswordLine();

} // namespace loomia::xad
