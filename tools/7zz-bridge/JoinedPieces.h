#pragma once

#include <filesystem>

namespace loomia {

// A RAR archive cut into numbered pieces by a file splitter (name.001,
// name.002, ...).  7-Zip reads such a set as one archive; unar and lsar
// take name.001 for the whole archive and stop at its end.  Given the first
// piece of a set of two or more, the pieces are joined into one file in a
// private temporary folder (mode 0700) that is removed when the object goes.
class JoinedPieces {
public:
    explicit JoinedPieces(const std::filesystem::path& archive);
    JoinedPieces(const JoinedPieces&) = delete;
    JoinedPieces& operator=(const JoinedPieces&) = delete;
    ~JoinedPieces();

    // The file to read: the joined copy, or the archive itself.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

} // namespace loomia
