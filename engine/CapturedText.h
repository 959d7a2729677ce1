#pragma once

#include <string>
#include <string_view>

namespace loomia {

// Takes a tool's captured text piece by piece as it arrives, instead of the
// runner collecting it whole: a long listing is then read without ever being
// held at once.
class CapturedText {
public:
    virtual ~CapturedText() = default;
    // The next piece of the text, exactly as the runner would have collected
    // it.  Whatever should reach the log if the run fails goes into `kept`.
    virtual void take(std::string_view piece, std::string& kept) = 0;
    // The end of the text (also after a failed run).
    virtual void end(std::string& kept) = 0;
};

} // namespace loomia
