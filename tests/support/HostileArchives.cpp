#include "support/HostileArchives.h"

#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace loomia::test {

namespace fs = std::filesystem;

namespace {

void writeTar(const fs::path& archive, const fs::path& victim, mode_t mode) {
    const std::string script = R"(import io, sys, tarfile
archive, victim, mode = sys.argv[1], sys.argv[2], int(sys.argv[3], 8)
with tarfile.open(archive, "w", format=tarfile.PAX_FORMAT) as tar:
    link = tarfile.TarInfo("f")
    link.type = tarfile.SYMTYPE
    link.linkname = victim
    link.mode = 0o777
    tar.addfile(link)
    hard = tarfile.TarInfo("h")
    hard.type = tarfile.LNKTYPE
    hard.linkname = "f"
    hard.mode = mode
    hard.size = 2
    hard.pax_headers = {"size": "2"}
    tar.addfile(hard, io.BytesIO(b"x\n"))
)";
    char octal[16];
    std::snprintf(octal, sizeof octal, "%o", mode);
    const ProgramResult result =
        runProgram("/usr/bin/python3", {"-c", script, archive.string(), victim.string(), octal});
    ASSERT_EQ(result.status, 0) << result.output;
}

// One newc record: header, name, data, each padded to four bytes.
std::string newcRecord(const std::string& name, unsigned mode, unsigned inode, unsigned links,
                       const std::string& data) {
    const std::string nameField = name + '\0';
    char header[111];
    std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", inode,
                  mode, 0U, 0U, links, 0U, static_cast<unsigned>(data.size()), 0U, 0U, 0U, 0U,
                  static_cast<unsigned>(nameField.size()), 0U);
    std::string record = std::string(header, 110) + nameField;
    record.append((4 - record.size() % 4) % 4, '\0');
    record += data;
    record.append((4 - record.size() % 4) % 4, '\0');
    return record;
}

void writeCpio(const fs::path& archive, const fs::path& victim, mode_t mode) {
    std::string bytes = newcRecord("f", 0120777, 7, 2, victim.string()) +
                        newcRecord("h", 0100000 | mode, 7, 2, "x\n") + newcRecord("TRAILER!!!", 0, 0, 1, "");
    bytes.append((512 - bytes.size() % 512) % 512, '\0');
    writeFile(archive, bytes);
}

// Compresses plain with gzip or zstd into archive (plain stays).
void compress(const std::string& tool, const fs::path& plain, const fs::path& archive) {
    const std::string ending = tool == "gzip" ? ".gz" : ".zst";
    const ProgramResult result = runProgram(findProgram(tool), {"-q", "-k", "-f", plain.string()});
    ASSERT_EQ(result.status, 0) << result.output;
    fs::rename(plain.string() + ending, archive);
}

} // namespace

void writeLinkThroughArchive(const fs::path& archive, const fs::path& victim, mode_t mode) {
    const std::string name = archive.filename().string();
    const fs::path plain = archive.parent_path() / (name + ".plain");
    if (name.ends_with(".tar")) {
        writeTar(archive, victim, mode);
    } else if (name.ends_with(".cpio")) {
        writeCpio(archive, victim, mode);
    } else if (name.ends_with(".tar.zst")) {
        writeTar(plain, victim, mode);
        compress("zstd", plain, archive);
    } else if (name.ends_with(".tar.gz")) {
        writeTar(plain, victim, mode);
        compress("gzip", plain, archive);
    } else if (name.ends_with(".cpgz")) {
        writeCpio(plain, victim, mode);
        compress("gzip", plain, archive);
    } else {
        FAIL() << "no such kind: " << name;
    }
    fs::remove(plain);
}

} // namespace loomia::test
