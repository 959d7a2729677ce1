/*
 * Builds the XML property list of a UDIF image: udifPropertyList writes one dictionary per
 * partition into the blkx array, escaping text with xmlEscaped and encoding each block table with
 * base64Lines.
 */
#include "PropertyList.h"

namespace loomia::tools::hdiutil {

namespace {

// Replaces &, < and > with entities; quotes are left as they are, since the text only ever goes
// between tags.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string base64Lines(const std::vector<std::uint8_t>& bytes, const std::string& indent) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::size_t lineLength = 64;
    std::string encoded;
    // Each three input bytes become four characters of six bits each, and a short final group is
    // padded with '='. For the bytes 0x4D 0x61 the group is 0x4D6100, giving indices 19, 22 and 4
    // plus one pad, so "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        encoded += alphabet[(group >> 18) & 63];
        encoded += alphabet[(group >> 12) & 63];
        encoded += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    std::string out;
    // The encoded text is cut into lines of at most 64 characters, each prefixed by indent and
    // ended by a newline; empty input gives an empty string.
    for (std::size_t i = 0; i < encoded.size(); i += lineLength) {
        out += indent + encoded.substr(i, lineLength) + "\n";
    }
    return out;
}

std::string udifPropertyList(const std::vector<BlkxResource>& partitions) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n"
                      "<dict>\n"
                      "\t<key>resource-fork</key>\n"
                      "\t<dict>\n"
                      "\t\t<key>blkx</key>\n"
                      "\t\t<array>\n";
    for (const BlkxResource& partition : partitions) {
        // Escaped once and written as both CFName and Name.
        const std::string name = xmlEscaped(partition.name);
        // The Data lines share the indent of the surrounding tags.
        xml += "\t\t\t<dict>\n"
               "\t\t\t\t<key>Attributes</key>\n"
               "\t\t\t\t<string>0x0050</string>\n"
               "\t\t\t\t<key>CFName</key>\n"
               "\t\t\t\t<string>" +
               name +
               "</string>\n"
               "\t\t\t\t<key>Data</key>\n"
               "\t\t\t\t<data>\n" +
               base64Lines(partition.table, "\t\t\t\t") +
               "\t\t\t\t</data>\n"
               "\t\t\t\t<key>ID</key>\n"
               "\t\t\t\t<string>" +
               xmlEscaped(partition.id) +
               "</string>\n"
               "\t\t\t\t<key>Name</key>\n"
               "\t\t\t\t<string>" +
               name +
               "</string>\n"
               "\t\t\t</dict>\n";
    }
    xml += "\t\t</array>\n"
           "\t</dict>\n"
           "</dict>\n"
           "</plist>\n";
    return xml;
}

} // namespace loomia::tools::hdiutil
