#pragma once

#include <functional>

namespace loomia {

// Tells code that does not know the archive model whether an archive job
// is running.  The application installs the answer once at launch; until
// then the answer is false.
class AppActivity {
public:
    AppActivity() = delete;

    static bool busy();
    // Replaces the answering function; an empty function answers false.
    static void setBusy(std::function<bool()> probe);
};

} // namespace loomia
