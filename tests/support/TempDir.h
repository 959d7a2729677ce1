#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

// A fresh folder under the system temporary directory, removed with all its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& file, const std::string& contents);
std::string readFile(const std::filesystem::path& file);
// "Loomia-*" work folders currently in the temporary directory.
std::size_t countWorkFolders();

} // namespace loomia::test
