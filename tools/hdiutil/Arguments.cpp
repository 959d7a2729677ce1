/*
 * Turns a command line, verb first, into one of the four Command alternatives. parseArguments
 * picks a grammar for the verb, parseVerb sorts the remaining arguments into flags, option values
 * and a single path operand, and required fetches the options a verb cannot do without. Each verb
 * then adds its own checks, and every problem is reported by throwing UsageError.
 */
#include "Arguments.h"

#include <map>
#include <optional>
#include <set>

namespace loomia::tools::hdiutil {

const char* const usageText =
    "usage: hdiutil create -srcfolder FOLDER [-format UDZO] [-volname NAME] IMAGE\n"
    "       hdiutil makehybrid -iso -joliet -o IMAGE FOLDER\n"
    "       hdiutil attach [-readonly] [-nobrowse] [-noautoopen] -mountpoint FOLDER IMAGE\n"
    "       hdiutil detach FOLDER\n";

namespace {

// One verb's accepted options: flags stand alone, valued options take the
// next argument.  Every option may be given at most once.
struct VerbGrammar {
    std::set<std::string> flags;
    std::set<std::string> valued;
};

// What parseVerb found: the flags given, each valued option with its argument, and the one
// operand.
struct ParsedVerb {
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    std::string operand;
};

ParsedVerb parseVerb(const std::string& verb, const VerbGrammar& grammar,
                     const std::vector<std::string>& arguments) {
    ParsedVerb parsed;
    std::optional<std::string> operand;
    // Starts at 1 because arguments[0] is the verb itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything not beginning with '-' is the path, so a path starting with '-' cannot be
        // passed; an empty argument is taken here and rejected after the loop.
        if (!argument.starts_with('-')) {
            if (operand) {
                throw UsageError(verb + ": only one path expected");
            }
            operand = argument;
            continue;
        }
        // An option already stored as a flag or a value falls through to the final error, so
        // giving -format twice fails instead of overwriting the first value.
        const bool repeated = parsed.flags.contains(argument) || parsed.values.contains(argument);
        if (grammar.flags.contains(argument) && !repeated) {
            parsed.flags.insert(argument);
        } else if (grammar.valued.contains(argument) && !repeated) {
            if (i + 1 >= arguments.size()) {
                throw UsageError(verb + ": " + argument + " needs a value");
            }
            // The next argument is consumed as the value whatever it looks like: for "-volname -o"
            // the volume name is "-o".
            parsed.values[argument] = arguments[++i];
        } else {
            throw UsageError(verb + ": unknown or repeated option " + argument);
        }
    }
    if (!operand || operand->empty()) {
        throw UsageError(verb + ": a path is missing");
    }
    parsed.operand = *operand;
    return parsed;
}

// Looks up a valued option that must be present; one given with an empty value counts as missing
// too.
std::string required(const ParsedVerb& parsed, const std::string& verb, const std::string& option) {
    const auto found = parsed.values.find(option);
    if (found == parsed.values.end() || found->second.empty()) {
        throw UsageError(verb + ": " + option + " is required");
    }
    return found->second;
}

} // namespace

Command parseArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        throw UsageError("no verb given");
    }
    const std::string& verb = arguments.front();
    if (verb == "create") {
        const ParsedVerb parsed = parseVerb(verb, {{}, {"-srcfolder", "-format", "-volname"}}, arguments);
        // Only the zlib-compressed read-only format is made here.
        if (const auto format = parsed.values.find("-format");
            format != parsed.values.end() && format->second != "UDZO") {
            throw UsageError("create: only -format UDZO is supported");
        }
        const auto name = parsed.values.find("-volname");
        // A missing -volname leaves the name empty, which createImage replaces with the source
        // folder's name.
        return CreateCommand{required(parsed, verb, "-srcfolder"),
                             name == parsed.values.end() ? std::string() : name->second, parsed.operand};
    }
    if (verb == "makehybrid") {
        const ParsedVerb parsed = parseVerb(verb, {{"-iso", "-joliet"}, {"-o"}}, arguments);
        // Only the ISO 9660 + Joliet flavour exists here; other hybrids are not made.
        if (!parsed.flags.contains("-iso") || !parsed.flags.contains("-joliet")) {
            throw UsageError("makehybrid: -iso and -joliet are required");
        }
        return MakeHybridCommand{required(parsed, verb, "-o"), parsed.operand};
    }
    if (verb == "attach") {
        const ParsedVerb parsed =
            parseVerb(verb, {{"-readonly", "-nobrowse", "-noautoopen"}, {"-mountpoint"}}, arguments);
        return AttachCommand{required(parsed, verb, "-mountpoint"), parsed.operand};
    }
    if (verb == "detach") {
        // An empty grammar rejects every option; only the mount point is taken.
        const ParsedVerb parsed = parseVerb(verb, {}, arguments);
        return DetachCommand{parsed.operand};
    }
    throw UsageError("unknown verb " + verb);
}

} // namespace loomia::tools::hdiutil
