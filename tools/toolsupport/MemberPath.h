#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::tools {

// The folder names and final name of a path stored in an archive, split at
// any of `separators`.  Empty and "." pieces are dropped.  Returns nothing
// when the path could reach outside the extraction target: an absolute path,
// a drive prefix such as "C:", a ".." piece or a NUL byte.  An empty result
// names the target itself.
std::optional<std::vector<std::string>> memberPathPieces(std::string_view path, std::string_view separators);

// The pieces joined with "/", for messages and listings.
std::string joinPieces(const std::vector<std::string>& pieces);

} // namespace loomia::tools
