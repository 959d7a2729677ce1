#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::tools::xip {

// A small XML reader for the archive's table of contents: elements,
// attributes and text with the predefined and numeric entities.  Comments,
// processing instructions and the document type are skipped.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text; // the element's own character data, concatenated
    std::vector<XmlElement> children;

    // The first child of that name, or nullptr.
    const XmlElement* child(std::string_view childName) const;
};

// Throws ToolError on malformed input.
XmlElement parseXml(std::string_view document);

} // namespace loomia::tools::xip
