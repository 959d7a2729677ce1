#pragma once

#include <functional>
#include <string_view>

namespace loomia {

// 7-Zip writes an archive's absolute link "/x" as a link to "x" below the
// absolute path of its output folder, which would point into the private
// extraction folder and dangle once that is gone.  This puts back the
// target the archive stores for every absolute link below `output` (an open
// folder named `outputName` in the folder 7-Zip ran in).  A link whose
// target cannot be told apart from that path any more (the folders were
// renamed meanwhile) is removed and reported through skipped() with its
// path below the output folder.  Nothing is followed: links are only read
// and made again.  removing() hears of each link's path below the output
// folder just before it is removed (to be made again or not).
void restoreAbsoluteLinks(int output, std::string_view outputName,
                          const std::function<void(std::string_view)>& skipped,
                          const std::function<void(std::string_view)>& removing = {});

// The log line for a link that an extraction could not keep; the path follows.
inline constexpr std::string_view skippedLinkPrefix = "Link nicht übernommen: ";

} // namespace loomia
