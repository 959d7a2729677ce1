// Writes the seed inputs of every fuzz target into FOLDER/<target>/: small
// archives made with the tests' own writers and the captured tool output the
// tests read.  Usage: make_seeds FOLDER
#include "support/Is3Writer.h"
#include "support/Rar4Writer.h"
#include "support/Rar5Writer.h"
#include "support/WpressWriter.h"
#include "support/XipBuilder.h"
#include "tools/aa/AaCommands.h"
#include "tools/hdiutil/PropertyList.h"
#include "tools/hdiutil/UdifWriter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace loomia::test;
using namespace loomia::tools::hdiutil;

namespace {

// Set once by main before any seed is written; every seed path is built under it.
fs::path root;

// Creates the target folder as needed and replaces any file of the same name.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every captured output of one tool from the tests' fixtures.
void fixtures(const std::string& target, const fs::path& folder) {
    // Only the file name is kept, so a later fixture with the same name in another subfolder
    // replaces an earlier one within the target.
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            seed(target, item.path().filename().string(), readFile(item.path()));
        }
    }
}

void wpressSeeds() {
    // Two entries followed by the terminator make a complete archive.
    const std::string plain = wpressEntry({.name = "index.php", .prefix = "wp", .content = "<?php\n"}) +
                              wpressEntry({.name = "a.txt", .content = "hello"}) + wpressTerminator();
    seed("wpress_reader", "plain.wpress", plain);
    seed("wpress_reader", "settings.wpress",
         wpressEntry({.name = "package.json", .content = R"({"Compression":{"Enabled":false}})"}) +
             wpressTerminator());
    // This one has no terminator after its single entry.
    seed("wpress_reader", "no-checksum.wpress",
         wpressEntry(
             {.name = "b", .prefix = "x\\y", .content = "data", .checksumField = std::string(8, '\0')}));
    // Each settings text is seeded for both the settings reader and the plain json target.
    const std::vector<std::string> settings = {
        R"({"Compression":{"Enabled":true,"Type":"gzip"}})",
        R"({"Encrypted":false,"compression":"none","Size":0e7})",
        "\xEF\xBB\xBF{\"Encryption\":{\"Enabled\":\"1\"}}",
        R"({"encrypted":-0.0,"Plugins":[1,2,{"a":null}]})",
    };
    for (std::size_t i = 0; i < settings.size(); ++i) {
        seed("wpress_settings", "settings-" + std::to_string(i) + ".json", settings[i]);
        seed("json", "settings-" + std::to_string(i) + ".json", settings[i]);
    }
    seed("json", "escapes.json", R"(["\u00e9\ud83d\ude00\n\"",1.5e-3,-0,true,false,null,{}])");
}

void installShieldSeeds() {
    // Covers a root file, a nested folder written with a backslash, an uncompressed entry, and an
    // empty file whose name has a non-ASCII byte.
    const std::vector<Is3TestFile> files = {
        {.folder = "", .name = "readme.txt", .data = "hello hello hello hello"},
        {.folder = "bin\\sub", .name = "tool.exe", .data = std::string(300, 'x') + "end"},
        {.folder = "doc", .name = "stored.txt", .data = "as is", .compressed = false},
        {.folder = "", .name = "caf\xe9.txt", .data = ""},
    };
    seed("unshieldv3", "archive.is3", buildIs3(files));
    // An archive made of the uncompressed entry alone.
    seed("unshieldv3", "one.is3", buildIs3({files[2]}));
    // Each listing line names one of the files above, with the same folder and size.
    seed("installshield_listing", "list-v.txt",
         "readme.txt  23  2001-02-03 04:05:06\n"
         "bin/sub/tool.exe  303  2001-02-03 04:05:06\n"
         "doc/stored.txt  5  1980-00-00 00:00:00\n"
         "café.txt  0  2107-12-31 23:59:58\n");
}

void appleArchiveSeeds() {
    // A real tree is built under root and removed afterwards; removing it first keeps leftovers
    // from an earlier run from making create_symlink throw.
    const fs::path folder = root / ".aa-source";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.txt") << "alpha";
    std::ofstream(folder / "sub" / "b.bin") << std::string(5000, 'b');
    fs::create_symlink("../a.txt", folder / "sub" / "link");
    using loomia::tools::AaCompression;
    for (const auto& [compression, name] :
         {std::pair{AaCompression::none, "raw.aar"}, std::pair{AaCompression::zlib, "zlib.aar"},
          std::pair{AaCompression::lzma, "lzma.aar"}}) {
        const fs::path archive = root / ".aa-archive";
        // The same folder is packed three times; each archive is read into a seed and deleted
        // before the next.
        loomia::tools::packFolder(folder, archive, compression, 4096, false);
        seed("aa_reader", name, readFile(archive));
        fs::remove(archive);
    }
    fs::remove_all(folder);
    seed("apple_archive_listing", "list.json",
         "[\n{\"TYP\":\"D\",\"PAT\":\"\",\"MOD\":493,\"MTM\":1600000000},\n"
         "{\"TYP\":\"F\",\"PAT\":\"a.txt\",\"DAT\":5,\"MTM\":1600000000},\n"
         "{\"TYP\":\"L\",\"PAT\":\"sub/link\",\"LNK\":\"../a.txt\",\"MTM\":-1}\n]\n");
    // The smallest listing: an empty array.
    seed("apple_archive_listing", "empty.json", "[]\n");
}

void udifSeeds() {
    seed("udif", "short.raw", "koly");
    // 16 × 2048 + 2048 = 34816 zero bytes; the six bytes below are written at 32768, with one more
    // sector after them.
    std::string raw(16 * 2048 + 2048, '\0');
    raw.replace(16 * 2048, 6,
                "\x01"
                "CD001");
    seed("udif", "iso-like.raw", raw);
    // A UDIF image of a few sectors, for the detection of the input itself.
    const int in = ::memfd_create("raw", 0);
    const int out = ::memfd_create("udif", 0);
    // 1024 + 512 = 1536 bytes; the seek below rewinds so writeUdif reads from the start.
    const std::string sectors = std::string(1024, 'a') + std::string(512, '\0');
    if (::write(in, sectors.data(), sectors.size()) == static_cast<ssize_t>(sectors.size())) {
        ::lseek(in, 0, SEEK_SET);
        writeUdif(in, out, "disk image");
        // Opening /proc/self/fd/<n> reads the memory file from its start; after a short write no
        // image is seeded, but both descriptors are still closed.
        seed("udif", "image.dmg", readFile("/proc/self/fd/" + std::to_string(out)));
    }
    ::close(in);
    ::close(out);
    seed("xml", "plist.xml", udifPropertyList({{"whole disk", "0", {'m', 'i', 's', 'h', 0, 0, 0, 1}}}));
}

void xipSeeds() {
    // Directories, a file, a symbolic link whose data is its target, and two hard links sharing
    // inode 77 with a link count of 2.
    const std::vector<CpioItem> items = {
        {.name = ".", .mode = 040755},
        {.name = "./dir", .mode = 040700},
        {.name = "./dir/file.txt", .data = "file contents"},
        {.name = "./link", .mode = 0120777, .data = "dir/file.txt"},
        {.name = "./hard1", .data = "shared", .inode = 77, .links = 2},
        {.name = "./hard2", .data = "shared", .inode = 77, .links = 2},
    };
    // The same items in both formats; the odc bytes are reused below inside pbzx and xar.
    const std::string odc = makeCpio(items, CpioFormat::odc);
    const std::string newc = makeCpio(items, CpioFormat::newc);
    seed("cpio", "odc.cpio", odc);
    seed("cpio", "newc.cpio", newc);
    seed("pbzx", "chunks.pbzx", makePbzx(odc, 256));
    seed("pbzx", "stored.pbzx", makePbzx("0123456789abcdef", 8));
    seed("xar", "archive.xip", makeXip(items, CpioFormat::newc, 512));
    // Variants of one member: zlib-encoded, and without a checksum.
    seed("xar", "zlib-member.xar",
         makeXar({{.name = "Content", .data = makePbzx(odc), .zlibEncoded = true}}));
    seed("xar", "unchecked.xar",
         makeXar({{.name = "Content", .data = makePbzx(newc), .checksummed = false}}));
    // A hand-written TOC with a declaration, doctype, comment, entity and character references,
    // and CDATA.
    seed("xml", "toc.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE x>\n<!-- toc -->\n<xar><toc><file id=\"1\">"
         "<name>Content</name><data><offset>20</offset><length>5</length>"
         "<encoding style=\"application/octet-stream\"/><archived-checksum style=\"sha1\">"
         "da39a3ee5e6b4b0d3255bfef95601890afd80709</archived-checksum></data></file>"
         "<note>&lt;&amp;&#65;&#x42;&quot;&apos;&gt;<![CDATA[x]]></note></toc></xar>\n");
}

void rarSeeds() {
    // The same entries feed the RAR5 and RAR4 single archives and the volume set.
    const std::vector<Rar5Entry> entries = {{"dir", "", true}, {"dir/a.txt", "alpha"}, {"b.txt", "bravo"}};
    seed("rar_volumes", "single.rar", makeRar5(entries));
    seed("rar_volumes", "rar4.rar", makeRar4(entries));
    Rar5Options options;
    options.volumeDataSize = 3;
    const std::vector<std::string> volumes = makeRar5Volumes(entries, options);
    // At most the first two volumes are seeded, named part1.rar and part2.rar.
    for (std::size_t i = 0; i < volumes.size() && i < 2; ++i) {
        seed("rar_volumes", "part" + std::to_string(i + 1) + ".rar", volumes[i]);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exits with 2 unless exactly one folder is given.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    root = argv[1];
    wpressSeeds();
    installShieldSeeds();
    appleArchiveSeeds();
    udifSeeds();
    xipSeeds();
    rarSeeds();
    // The fixture listings below throw if a folder under LOOMIA_FIXTURES is missing.
    const fs::path fixturesFolder = LOOMIA_FIXTURES;
    fixtures("sevenzip_listing", fixturesFolder / "7zz");
    fixtures("lsar", fixturesFolder / "lsar");
    // The lsar target also receives the unar outputs; same-named files replace earlier ones.
    fixtures("lsar", fixturesFolder / "unar");
    // The json target also gets the lsar listings; the next seed joins one listing and one unar
    // output with a single NUL byte.
    fixtures("json", fixturesFolder / "lsar");
    // A listing and the unpacker's lines about its entries.
    seed("lsar", "listing-and-lines",
         readFile(fixturesFolder / "lsar/1.10.1/encrypted-rar5.json") + std::string(1, '\0') +
             readFile(fixturesFolder / "unar/1.10.1/extract-rar5.txt"));
    return 0;
}
