#include "support/SampleTree.h"

#include "support/TempDir.h"

#include <map>
#include <random>

namespace loomia::test {

std::filesystem::path makeSampleTree(const std::filesystem::path& parent, std::size_t randomSize) {
    const std::filesystem::path top = parent / "Sammlung";
    writeFile(top / "liesmich.txt", "Hallo\n");
    writeFile(top / "Ordner" / "Unterordner" / "tief.txt", "ganz unten\n");
    writeFile(top / "Ordner" / "Grüße aus Köln.txt", "Ä Ö Ü ß\n");
    std::filesystem::create_directories(top / "Leer");
    std::string random(randomSize, '\0');
    std::mt19937_64 generator(42);
    for (std::size_t i = 0; i < random.size(); i += 8) {
        const std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8 && i + j < random.size(); ++j) {
            random[i + j] = static_cast<char>(value >> (8 * j));
        }
    }
    writeFile(top / "Ordner" / "zufall.bin", random);
    return top;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

namespace {

std::map<std::string, std::filesystem::file_type> inventory(const std::filesystem::path& root) {
    std::map<std::string, std::filesystem::file_type> items;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        items[it->path().lexically_relative(root).string()] = it->symlink_status().type();
    }
    return items;
}

} // namespace

std::string treeDifference(const std::filesystem::path& expected, const std::filesystem::path& actual) {
    if (!std::filesystem::is_directory(actual)) {
        return "missing folder " + actual.string();
    }
    const auto want = inventory(expected);
    const auto got = inventory(actual);
    for (const auto& [path, type] : want) {
        const auto found = got.find(path);
        if (found == got.end()) {
            return "missing " + path;
        }
        if (found->second != type) {
            return "other type: " + path;
        }
        if (type == std::filesystem::file_type::regular &&
            readFile(expected / path) != readFile(actual / path)) {
            return "other bytes: " + path;
        }
    }
    for (const auto& [path, type] : got) {
        if (!want.contains(path)) {
            return "extra " + path;
        }
    }
    return {};
}

} // namespace loomia::test
