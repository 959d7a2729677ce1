#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

// A small tmpfs mounted for the object's lifetime (root only), for tests of
// a full disk.
class SmallFileSystem {
public:
    // size as tmpfs takes it ("1m", "64m").
    SmallFileSystem(const std::filesystem::path& mountPoint, const std::string& size);
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem();

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

} // namespace loomia::test
