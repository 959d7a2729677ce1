#pragma once

#include <functional>
#include <string_view>

namespace loomia {

// Reads `fd` until its end (or a read error such as EIO on a closed
// terminal), handing every chunk to `handle` as it arrives; a read cut short
// by a signal is retried.  `handle` returns false to stop reading early.
void readUntilEnd(int fd, const std::function<bool(std::string_view)>& handle);

} // namespace loomia
