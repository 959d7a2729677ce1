/*
 * Joins a numbered split set into one temporary file when at least two pieces exist. Otherwise
 * path stays the given archive and nothing is created. The destructor removes the temporary
 * folder, and only if one was made.
 */
#include "tools/7zz-bridge/JoinedPieces.h"

#include "tools/xad/RarVolumes.h"
#include "tools/xad/XadProcess.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace loomia {

namespace {

std::vector<std::filesystem::path> pieces(const std::filesystem::path& first) {
    std::vector<std::filesystem::path> result;
    if (first.extension() != ".001") {
        return result;
    }
    // Pieces are probed upward from .001, and the first number without a regular file ends the
    // set, so a gap cuts it short. Number 7 is padded to "007".
    for (int number = 1; number <= 999; ++number) {
        std::string extension = std::to_string(number);
        extension.insert(0, 3 - extension.size(), '0');
        std::filesystem::path piece = first;
        piece.replace_extension(extension);
        std::error_code error;
        if (!std::filesystem::is_regular_file(piece, error)) {
            break;
        }
        result.push_back(std::move(piece));
    }
    return result;
}

} // namespace

JoinedPieces::JoinedPieces(const std::filesystem::path& archive) : path_(archive) {
    const std::vector<std::filesystem::path> set = pieces(archive);
    if (set.size() < 2) {
        // With no set, folder_ stays empty, so the destructor deletes nothing.
        return;
    }
    folder_ = xad::makePrivateFolder("loomia-7zz");
    path_ = folder_ / "joined.rar";
    std::ofstream out(path_, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    for (const std::filesystem::path& piece : set) {
        std::ifstream in(piece, std::ios::binary);
        while (in && !xad::terminationRequested()) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // gcount covers the short final read. A termination request stops the copy early
            // without an error.
            out.write(buffer.data(), in.gcount());
        }
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot join the pieces of " + archive.string());
    }
}

JoinedPieces::~JoinedPieces() {
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

} // namespace loomia
