#include "support/Is3Writer.h"

#include "support/DclImplode.h"

#include <algorithm>

namespace loomia::test {

namespace {

void appendU8(std::string& out, std::uint8_t value) {
    out += static_cast<char>(value);
}
void appendU16(std::string& out, std::uint16_t value) {
    appendU8(out, value & 0xFF);
    appendU8(out, value >> 8);
}
void appendU32(std::string& out, std::uint32_t value) {
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

} // namespace

void putU16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    putU16(bytes, at, value & 0xFFFF);
    putU16(bytes, at + 2, value >> 16);
}

std::string buildIs3(const std::vector<Is3TestFile>& files, Is3Layout* layout) {
    std::string out(255, '\0');
    const char signature[] = {0x13, 0x5D, 0x65, char(0x8C), 0x3A, 0x01, 0x02, 0x00};
    std::copy(std::begin(signature), std::end(signature), out.begin());

    std::vector<std::uint32_t> offsets;
    std::vector<std::string> payloads;
    std::uint32_t compressedTotal = 0;
    std::uint32_t originalTotal = 0;
    for (const Is3TestFile& file : files) {
        payloads.push_back(file.compressed ? dclImplodeLiterals(file.data) : file.data);
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out += payloads.back();
        compressedTotal += static_cast<std::uint32_t>(payloads.back().size());
        originalTotal += static_cast<std::uint32_t>(file.data.size());
    }

    std::vector<std::string> folders;
    for (const Is3TestFile& file : files) {
        if (std::find(folders.begin(), folders.end(), file.folder) == folders.end()) {
            folders.push_back(file.folder);
        }
    }
    const std::size_t tocOffset = out.size();
    for (const std::string& folder : folders) {
        const auto count =
            std::count_if(files.begin(), files.end(), [&](const auto& f) { return f.folder == folder; });
        appendU16(out, static_cast<std::uint16_t>(count));
        appendU16(out, static_cast<std::uint16_t>(6 + folder.size() + 2)); // two bytes of padding
        appendU16(out, static_cast<std::uint16_t>(folder.size()));
        out += folder;
        out += std::string(2, '\0');
    }
    const std::size_t fileRecords = out.size();
    if (layout) {
        layout->tocOffset = tocOffset;
        layout->fileRecordOffsets.clear();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Is3TestFile& file = files[i];
        if (layout) {
            layout->fileRecordOffsets.push_back(out.size());
        }
        const auto folderIndex = std::find(folders.begin(), folders.end(), file.folder) - folders.begin();
        appendU8(out, 0); // last volume
        appendU16(out, static_cast<std::uint16_t>(folderIndex));
        appendU32(out, static_cast<std::uint32_t>(file.data.size()));
        appendU32(out, static_cast<std::uint32_t>(payloads[i].size()));
        appendU32(out, offsets[i]);
        appendU16(out, file.dosDate);
        appendU16(out, file.dosTime);
        appendU32(out, 0);
        appendU16(out, static_cast<std::uint16_t>(30 + file.name.size() + 3)); // three bytes of padding
        appendU8(out, file.compressed ? 0x20 : 0x30);                          // archive bit, stored bit
        appendU8(out, 0);                                                      // not split
        appendU8(out, 0);
        appendU8(out, 0); // first volume
        appendU8(out, static_cast<std::uint8_t>(file.name.size()));
        out += file.name;
        out += std::string(3, '\0');
    }

    putU16(out, 12, static_cast<std::uint16_t>(files.size()));
    putU16(out, 14, (2001 - 1980) << 9 | 2 << 5 | 3);
    putU32(out, 18, compressedTotal);
    putU32(out, 22, originalTotal);
    putU32(out, 41, static_cast<std::uint32_t>(tocOffset));
    putU16(out, 49, static_cast<std::uint16_t>(folders.size()));
    putU32(out, 51, static_cast<std::uint32_t>(fileRecords));
    return out;
}

} // namespace loomia::test
