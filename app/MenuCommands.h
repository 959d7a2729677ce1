#pragma once

namespace loomia {

// What a menu item does; stored in the item so its target can tell which
// items to enable.
enum class MenuCommand {
    showInfo,
    showSettings,
    quit,
    addFiles,
    showMainWindow,
    undo,
    cut,
    copy,
    paste,
    selectAll,
    showPacking,
    showExtraction,
};

// The target of the menus' application commands (the edit commands go to
// the focused widget): the menus know only this, not who carries it out.
class MenuCommands {
public:
    virtual ~MenuCommands() = default;
    virtual void perform(MenuCommand command) = 0;
    virtual bool isEnabled(MenuCommand command) const = 0;
};

} // namespace loomia
