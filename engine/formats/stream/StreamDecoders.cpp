#include "engine/formats/stream/StreamDecoders.h"

#include "engine/formats/ReadSteps.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace loomia {

namespace {

enum class Decoder { brotli, lzip, zstd, lrzip, sevenZip };

Decoder decoderFor(const std::filesystem::path& archive) {
    const std::string ext = archiveExtension(archive);
    if (ext == "br" || ext == "brotli") {
        return Decoder::brotli;
    }
    if (ext == "lz" || ext == "lzip" || ext == "tlz") {
        return Decoder::lzip;
    }
    if (ext == "zst" || ext == "zstd" || ext == "tzst") {
        return Decoder::zstd;
    }
    if (ext == "lrz" || ext == "lrzip") {
        return Decoder::lrzip;
    }
    return Decoder::sevenZip;
}

} // namespace

ToolCall decodeIntoFolder(const ArchiveEngine& engine, const std::filesystem::path& archive,
                          const std::filesystem::path& decoded) {
    const std::string out = (decoded / archive.stem()).string();
    const std::string source = archive.string();
    switch (decoderFor(archive)) {
    case Decoder::brotli:
        return {engine.tool("brotli"), {"-d", "-o", out, "--", source}, {}};
    case Decoder::lzip:
        return {engine.tool("lzip"), {"-d", "-k", "-o", out, "--", source}, {}};
    case Decoder::zstd:
        return {engine.tool("zstd"), {"-d", "-o", out, "--", source}, {}};
    case Decoder::lrzip:
        return {engine.tool("lrzip"), {"-d", "-p", "2", "-m", "5", "-o", out, source}, {}};
    case Decoder::sevenZip:
        break;
    }
    return {engine.tool("7zz"), {"x", "-y", "-bd", "-o" + decoded.string(), "--", source}, {}};
}

ToolCall decodeToOutput(const ArchiveEngine& engine, const std::filesystem::path& archive) {
    const std::string source = archive.string();
    switch (decoderFor(archive)) {
    case Decoder::brotli:
        return {engine.tool("brotli"), {"-d", "-c", "--", source}, {}};
    case Decoder::lzip:
        return {engine.tool("lzip"), {"-d", "-c", "--", source}, {}};
    case Decoder::zstd:
        return {engine.tool("zstd"), {"-d", "-c", "--", source}, {}};
    case Decoder::lrzip:
        return {engine.tool("lrzip"), {"-d", "-p", "2", "-m", "5", "-o", "-", source}, {}};
    case Decoder::sevenZip:
        break;
    }
    // "-bso2": the messages it prints when decoding into a file, on standard
    // error, so the log reads the same.
    return {engine.tool("7zz"), {"x", "-so", "-bso2", "-bd", "--", source}, {}};
}

bool hasTarMagic(const std::vector<std::uint8_t>& head) {
    // "ustar" at offset 257.
    static constexpr std::string_view magic = "ustar";
    return head.size() >= 262 && std::equal(magic.begin(), magic.end(), head.begin() + 257);
}

bool systemTarDecodes(const std::filesystem::path& archive) {
    static constexpr std::array<std::string_view, 17> decoded{"gz",   "gzip", "tgz", "bz2",  "bzip2", "bz",
                                                              "tbz",  "tbz2", "xz",  "txz",  "lzma",  "lz",
                                                              "lzip", "tlz",  "zst", "zstd", "tzst"};
    return std::ranges::find(decoded, archiveExtension(archive)) != decoded.end();
}

bool decodedNameSaysTar(const std::filesystem::path& archive) {
    if (archiveExtension(archive.stem()) == "tar") {
        return true;
    }
    // 7-Zip names what it decodes from the TAR short forms "….tar".
    const std::string ext = archiveExtension(archive);
    return ext == "tgz" || ext == "tbz" || ext == "tbz2" || ext == "txz";
}

} // namespace loomia
