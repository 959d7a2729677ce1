#include "engine/pack/PackCommands.h"

#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/RunOptionsFor.h"

#include <cctype>

namespace loomia {

int packLevel(int compression) {
    if (compression == 1) {
        return 1;
    }
    if (compression == 5) {
        return 9;
    }
    return 5;
}

namespace {

std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string sevenZipType(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::seven:
        return "7z";
    case ArchiveFormat::gzip:
        return "gzip";
    case ArchiveFormat::bzip:
        return "bzip2";
    default:
        return lowerCase(rawValue(format));
    }
}

void append(std::vector<std::string>& arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
}

} // namespace

ToolCall rarPackCall(const ArchiveEngine& engine, const ArchiveRequest& request,
                     const std::filesystem::path& root, const std::vector<std::string>& inputs) {
    // "-ol" stores every symbolic link as a link, whatever its target:
    // without it the packer reads through links and packs what they point at.
    ToolCall call{engine.tool("rar"),
                  {"a", "-cfg-", "-@", "-y", "-ol", "-m" + std::to_string(request.compression)},
                  inFolder(root)};
    if (request.volume) {
        call.arguments.push_back("-v" + *request.volume);
    }
    // "-hp" without a value: the packer reads the password from a
    // redirected standard input instead of asking on a terminal, so it never
    // shows on the command line.  Older packers ask a second time to confirm
    // (and read that line too); a newer one reads only the first.
    if (!request.password.empty()) {
        requireOneLine(request.password, "\r\n");
        call.arguments.push_back("-hp");
        call.options.stdinPayload = request.password + "\n" + request.password + "\n";
    }
    call.arguments.push_back("--");
    call.arguments.push_back(request.destination->string());
    append(call.arguments, inputs);
    return call;
}

ToolCall sevenPackCall(const ArchiveEngine& engine, const ArchiveRequest& request,
                       const std::filesystem::path& root, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& excluded) {
    // "-snl" stores symbolic links as links: without it 7-Zip packs what
    // they point at (a whole foreign folder) and fails on a dangling one.
    ToolCall call{engine.tool("7zz"),
                  {"a", "-t" + sevenZipType(request.format), "-y", "-bsp1", "-spd", "-snl",
                   "-mx=" + std::to_string(packLevel(request.compression))},
                  inFolder(root)};
    if (request.volume) {
        call.arguments.push_back("-v" + *request.volume);
    }
    if (!request.password.empty()) {
        SevenZipPassword password = sevenZipPackPassword(request.password);
        append(call.arguments, password.arguments);
        call.options.stdinPayload = std::move(password.stdinPayload);
        call.arguments.push_back(request.format == ArchiveFormat::seven ? "-mhe=on" : "-mem=AES256");
    }
    // Taken literally: "-spd" turns off wildcards.
    for (const std::string& path : excluded) {
        call.arguments.push_back("-x!" + path);
    }
    call.arguments.push_back("--");
    call.arguments.push_back(request.destination->string());
    append(call.arguments, inputs);
    return call;
}

ToolCall imagePackCall(const ArchiveEngine& engine, ArchiveFormat format,
                       const std::filesystem::path& staging, const std::filesystem::path& destination) {
    switch (format) {
    case ArchiveFormat::aar:
        return {engine.systemTool(SystemTool::aa), {"archive", "-d", staging, "-o", destination}, {}};
    case ArchiveFormat::dmg:
        return {engine.systemTool(SystemTool::hdiutil),
                {"create", "-srcfolder", staging, "-format", "UDZO", "-volname", "Loomia", destination},
                {}};
    default:
        return {engine.systemTool(SystemTool::hdiutil),
                {"makehybrid", "-iso", "-joliet", "-o", destination, staging},
                {}};
    }
}

ToolCall streamPackCall(const ArchiveEngine& engine, ArchiveFormat format, int level,
                        const std::filesystem::path& destination, const std::filesystem::path& tar) {
    const std::string digits = std::to_string(level);
    switch (format) {
    case ArchiveFormat::lzip:
        return {engine.tool("lzip"), {"-" + digits, "-k", "-o", destination, "--", tar}, {}};
    case ArchiveFormat::brotli:
        return {engine.tool("brotli"), {"-q", digits, "-o", destination, "--", tar}, {}};
    case ArchiveFormat::zstd:
        return {engine.tool("zstd"), {"-" + digits, "-o", destination, "--", tar}, {}};
    case ArchiveFormat::lrzip:
        return {engine.tool("lrzip"), {"-L", digits, "-p", "2", "-m", "5", "-o", destination, tar}, {}};
    default: // GZIP, BZIP2, XZ
        return {engine.tool("7zz"),
                {"a", "-t" + sevenZipType(format), "-y", "-bsp1", "-mx=" + digits, "--", destination, tar},
                {}};
    }
}

} // namespace loomia
