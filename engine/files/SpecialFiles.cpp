/*
 * Lists the pipes, sockets and devices among the inputs. Each input's own type is checked, and a
 * folder input is also walked. An error in one input is cleared so the next input is still
 * checked.
 */
#include "engine/files/SpecialFiles.h"

namespace loomia {

namespace {

bool isSpecial(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    // Not-found, none and unknown count as not special, so an input that vanished or could not be
    // examined is not reported.
    return type != file_type::regular && type != file_type::directory && type != file_type::symlink &&
           type != file_type::not_found && type != file_type::none && type != file_type::unknown;
}

} // namespace

std::vector<std::string> specialFilesIn(const std::filesystem::path& root,
                                        const std::vector<std::string>& inputs) {
    std::vector<std::string> found;
    std::error_code error;
    for (const std::string& input : inputs) {
        // Normalizing drops "./" parts, so the input "./a" is reported as "a".
        const std::filesystem::path relative = std::filesystem::path(input).lexically_normal();
        const std::filesystem::path item = root / relative;
        const std::filesystem::file_type type = std::filesystem::symlink_status(item, error).type();
        if (isSpecial(type)) {
            found.push_back(relative.string());
        }
        if (type != std::filesystem::file_type::directory) {
            continue;
        }
        // The iterator does not descend into linked folders.
        std::filesystem::recursive_directory_iterator walk(
            item, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
            std::error_code vanished;
            if (isSpecial(walk->symlink_status(vanished).type())) {
                // Entries are reported under the input's normalized path: the input "./d" holding
                // "p" gives "d/p".
                found.push_back((relative / walk->path().lexically_relative(item)).string());
            }
        }
        error.clear();
    }
    return found;
}

} // namespace loomia
