/*
 * Turns an unrar-style argument list into an UnrarCommand, or into nothing when the list is
 * outside the accepted form. The first argument must be the single letter x, t or l. Recognised
 * options follow until "--", and the remaining arguments are the archive and, for x only, a
 * target.
 */
#include "tools/archive-reader/UnrarCommand.h"

namespace loomia {

std::optional<UnrarCommand> parseUnrarCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].size() != 1 ||
        std::string_view("xtl").find(arguments[0][0]) == std::string_view::npos) {
        return std::nullopt;
    }
    UnrarCommand command;
    command.command = arguments[0][0];
    // i is kept after the loop because it marks where the paths begin.
    std::size_t i = 1;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--" is required, since any other non-option returns empty. Without it the loop reaches
        // the end, no paths remain, and the parse fails.
        if (argument == "--") {
            ++i;
            break;
        }
        // -cfg- (no configuration), -@ (no list files), -y (yes to all) and
        // -o- (never overwrite) ask for what this reader always does.
        if (argument == "-cfg-" || argument == "-@" || argument == "-y" || argument == "-o-") {
            continue;
        }
        // "-p-" and "-p" are tested before the prefix test, or "-p-" would be taken as the
        // password "-". When several password options appear, the last one wins.
        if (argument == "-p-") {
            command.passwordMode = UnrarCommand::Password::none;
        } else if (argument == "-p") {
            command.passwordMode = UnrarCommand::Password::fromInput;
        } else if (argument.starts_with("-p")) {
            command.passwordMode = UnrarCommand::Password::given;
            command.password = argument.substr(2);
        } else {
            return std::nullopt;
        }
    }
    const std::size_t paths = arguments.size() - i;
    // x takes an archive and an optional target; t and l take only the archive. So "x -- a.rar
    // out/" gives two paths, and "t -- a.rar out/" fails.
    if (paths < 1 || paths > (command.command == 'x' ? 2u : 1u)) {
        return std::nullopt;
    }
    command.archive = arguments[i];
    if (paths == 2) {
        command.target = arguments[i + 1];
    }
    return command;
}

} // namespace loomia
