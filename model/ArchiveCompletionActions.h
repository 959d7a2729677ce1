#pragma once

namespace loomia {

// What to do after a successful job; filled from the settings of the job's
// purpose and carried out by the application coordinator.
struct ArchiveCompletionActions {
    bool reveal = false;
    bool openWindow = false;
    // Quit, or with the menu-bar icon on, close the windows and keep running.
    bool quit = false;

    bool operator==(const ArchiveCompletionActions&) const = default;
};

} // namespace loomia
