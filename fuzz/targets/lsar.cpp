// The RAR bridge's reading of lsar and unar: lsar's JSON and verbose
// listings, the 7-Zip records and table rows made of them (and the engine
// reading those records back), and the tools' per-entry lines matched
// against the listing after the password question is filtered out.
// Input: the listing, then optionally a NUL byte and the tool's output.
#include "engine/catalog/ArchiveCatalog.h"
#include "tools/7zz-bridge/SevenOutput.h"
#include "tools/xad/EntryLines.h"
#include "tools/xad/XadListing.h"
#include "tools/xad/XadProcess.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace loomia;

namespace {

void bridge(const xad::XadListing& listing, std::string_view output) {
    std::string records;
    std::string table = tableHead();
    for (const xad::XadEntry& entry : listing.entries) {
        records += technicalRecord(entry);
        table += tableRow(entry);
    }
    table += tableFoot(listing);
    ArchiveCatalog::parseSevenZip(records);
    sevenType(listing.formatName);

    for (const auto tool : {xad::EntryLines::Tool::unar, xad::EntryLines::Tool::lsarTest}) {
        xad::EntryLines lines(listing, tool);
        xad::PromptFilter filter(
            [&](std::string_view line) {
                if (const auto outcome = lines.read(line); outcome && !outcome->ok) {
                    sevenFailure(outcome->failure);
                }
            },
            [&](std::string_view partial) { lines.starting(partial); });
        // In pieces, as the tool's output arrives through a pipe.
        for (std::size_t at = 0; at < output.size(); at += 7) {
            filter.feed(output.substr(at, 7));
        }
        filter.finish();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view listingText = input.substr(0, split);
    const std::string_view output = split == std::string_view::npos ? "" : input.substr(split + 1);
    try {
        bridge(xad::parseLsarJson(listingText), output);
    } catch (const std::runtime_error&) {
        // Not an lsar listing.
    }
    bridge(xad::parseLsarVerbose(listingText), output);
    return 0;
}
