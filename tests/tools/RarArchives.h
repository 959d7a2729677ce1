#pragma once

#include "support/Rar4Writer.h"
#include "support/Rar5Writer.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace loomia::test {

// The programs under test, as built (a real unrar may hold the resource
// folder's archive-reader place).
inline const std::filesystem::path archiveReaderProgram = LOOMIA_TEST_ARCHIVE_READER;
inline const std::filesystem::path sevenZipBridgeProgram = LOOMIA_TEST_7ZZ_BRIDGE;

// The small RAR archives the RAR tool tests read, written once per test
// into its own folder: the same four entries stored plainly, with encrypted
// file data, with encrypted headers, with one damaged byte, and in RAR 4.
struct RarArchives {
    static inline const std::string password = "geheim 7";
    static inline const std::string bigData = std::string(5000, 'x') + "end";

    TempDir dir;
    std::filesystem::path plain = dir / "plain.rar";
    std::filesystem::path encrypted = dir / "encrypted.rar";
    std::filesystem::path hiddenNames = dir / "hidden-names.rar";
    std::filesystem::path damaged = dir / "damaged.rar";
    std::filesystem::path rar4 = dir / "old-format.rar";

    static std::vector<Rar5Entry> entries() {
        return {
            {"hello.txt", "Hello RAR\n"}, {"dir", "", true}, {"dir/inner.txt", bigData}, {"empty.txt", ""}};
    }

    RarArchives() {
        writeFile(plain, makeRar5(entries()));
        Rar5Options options;
        options.password = password;
        writeFile(encrypted, makeRar5(entries(), options));
        options.encryptHeaders = true;
        writeFile(hiddenNames, makeRar5(entries(), options));
        std::string bytes = makeRar5(entries());
        bytes[bytes.find("Hello RAR")] = 'J'; // stored data: the CRC no longer matches
        writeFile(damaged, bytes);
        writeFile(rar4, makeRar4(entries()));
    }

    // The entries as a volume set in `dir`: "set.part1.rar", "set.part2.rar", ...
    // or, the old way, "set.rar", "set.r00", ...  Returns the volumes' paths.
    enum class Naming { newStyle, oldStyle };
    std::vector<std::filesystem::path> writeVolumes(Naming naming,
                                                    const std::string& withPassword = {}) const {
        Rar5Options options;
        options.password = withPassword;
        options.volumeDataSize = 2000;
        const std::vector<std::string> volumes = makeRar5Volumes(entries(), options);
        std::vector<std::filesystem::path> paths;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            const std::string name = naming == Naming::newStyle ? "set.part" + std::to_string(i + 1) + ".rar"
                                     : i == 0                   ? "set.rar"
                                                                : "set.r0" + std::to_string(i - 1);
            paths.push_back(dir / name);
            writeFile(paths.back(), volumes[i]);
        }
        return paths;
    }

    // Checks a folder holds exactly the four entries with their contents.
    static void expectExtracted(const std::filesystem::path& folder);
};

} // namespace loomia::test
