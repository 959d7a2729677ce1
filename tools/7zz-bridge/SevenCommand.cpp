/*
 * Accepts only the l, t and x command lines described in SevenCommand. Any switch it does not know
 * gives nullopt, and main then hands the command to the real 7zz.
 */
#include "tools/7zz-bridge/SevenCommand.h"

namespace loomia {

std::optional<SevenCommand> parseSevenCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3 || (arguments[0] != "l" && arguments[0] != "t" && arguments[0] != "x")) {
        return std::nullopt;
    }
    SevenCommand command;
    command.command = arguments[0][0];
    std::size_t i = 1;
    for (; i < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-slt") {
            command.technical = true;
        } else if (argument == "-ba") {
            command.bare = true;
        } else if (argument == "-bsp1") {
            command.percentages = true;
        } else if (argument == "-bb1") {
            command.entryLines = true;
        } else if (argument == "-y" || argument == "-bd" || argument == "-sccUTF-8" || argument == "-aos" ||
                   argument == "-snld20") {
            // -y, -bd and -sccUTF-8 change nothing here; -aos (skip existing
            // files) is what the bridge always does, and -snld20 (links as
            // stored) what unar does.
        } else if (argument.starts_with("-p")) {
            // Any switch starting with -p sets a password: bare "-p" gives an empty one and "-p-"
            // gives "-".
            command.password = argument.substr(2);
        } else if (argument.starts_with("-o") && argument.size() > 2 && command.command == 'x') {
            command.output = argument.substr(2);
        } else {
            return std::nullopt;
        }
    }
    // The loop must stop at "--" with exactly one argument after it. {"x","-y","--","a.rar"} stops
    // at index 2 with size 4. Without "--", i equals the size and the test fails.
    if (i + 2 != arguments.size()) {
        return std::nullopt;
    }
    command.archive = arguments[i + 1];
    return command;
}

} // namespace loomia
