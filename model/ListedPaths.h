#pragma once

#include <cstddef>
#include <filesystem>
#include <unordered_set>
#include <vector>

namespace loomia {

// Positions in a list of paths, hashed and compared by the paths they hold
// (equal paths, compared element by element, hash alike); a path outside
// the list is looked up as itself.  Thousands of inputs arrive in one drop:
// a lookup costs one hash, not a walk through the list.  The list must
// outlive the set; it may grow.
class ListedPaths {
public:
    explicit ListedPaths(const std::vector<std::filesystem::path>& list)
        : set_(list.size(), Hash{&list}, Equal{&list}) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            set_.insert(i);
        }
    }
    bool contains(const std::filesystem::path& path) const { return set_.contains(&path); }
    void add(std::size_t position) { set_.insert(position); }

private:
    using List = const std::vector<std::filesystem::path>*;
    struct Hash {
        using is_transparent = void;
        List list;
        std::size_t operator()(std::size_t i) const { return std::filesystem::hash_value((*list)[i]); }
        std::size_t operator()(const std::filesystem::path* path) const {
            return std::filesystem::hash_value(*path);
        }
    };
    struct Equal {
        using is_transparent = void;
        List list;
        const std::filesystem::path& at(std::size_t i) const { return (*list)[i]; }
        const std::filesystem::path& at(const std::filesystem::path* path) const { return *path; }
        template <class A, class B> bool operator()(const A& a, const B& b) const { return at(a) == at(b); }
    };
    std::unordered_set<std::size_t, Hash, Equal> set_;
};

} // namespace loomia
