/*
 * Writes a folder tree into an archive as a stream of encoded headers, with each regular file's
 * bytes following its own header. packFolder opens the root and passes it to Packer::folder with
 * an empty path. folder emits a 'D' header and visits the children in sorted order. Each child is
 * looked up relative to its parent's descriptor without following links, then recursed into, read
 * as a file, or recorded as a link. Every header passes through emit into the shared
 * ArchiveOutput, and finish runs once the whole tree is written.
 */
#include "tools/aa/AaCommands.h"
#include "tools/aa/AaHeader.h"
#include "tools/aa/ArchiveOutput.h"
#include "tools/toolsupport/ToolError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace loomia::tools {

namespace {

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Packer {
public:
    // The output is borrowed, so the ArchiveOutput must outlive the Packer.
    Packer(ArchiveOutput& out, bool verbose) : out_(out), verbose_(verbose) {}

    // path is relative to the archive root and is "" for the root itself, so the root's children
    // get bare names like "a", and their children get "a/b".
    void folder(int fd, const std::string& path, const struct stat& info) {
        emit(metadata('D', path, info));
        for (const std::string& name : namesIn(fd, path)) {
            child(fd, name, path.empty() ? name : path + "/" + name);
        }
    }

private:
    void child(int parent, const std::string& name, const std::string& path) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link report its own type, so it becomes an 'L' entry instead
        // of its target.
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failWithErrno("cannot read " + path);
        }
        if (S_ISDIR(info.st_mode)) {
            // O_DIRECTORY and O_NOFOLLOW make the open fail if the name was replaced by a link or
            // a non-folder after fstatat. The descriptor stays open through the recursive folder
            // call.
            const FileDescriptor fd(
                ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd) {
                failWithErrno("cannot open " + path);
            }
            folder(fd.get(), path, info);
        } else if (S_ISREG(info.st_mode)) {
            file(parent, name, path);
        } else if (S_ISLNK(info.st_mode)) {
            link(parent, name, path, info);
        } else {
            // Devices, sockets and pipes carry no data worth archiving here.
            std::fprintf(stderr, "aa: skipped %s: not a file, folder or link\n", path.c_str());
        }
    }

    void file(int parent, const std::string& name, const std::string& path) {
        // The size and mode come from the opened descriptor, not from child's fstatat, so the
        // header describes the file that is actually read.
        const FileDescriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0) {
            failWithErrno("cannot open " + path);
        }
        AaHeader header = metadata('F', path, info);
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // DAT declares the byte count and follows the six metadata fields.
        header.fields.push_back(aaBlob("DAT", size));
        emit(header);
        // The size is in the header already, so exactly that much must follow.
        std::vector<std::uint8_t> buffer(1 << 20);
        std::uint64_t left = size;
        while (left > 0) {
            // Each read asks for at most what is still owed, so a file that grew is cut at the
            // recorded size. A 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5 MiB.
            const ssize_t n = ::read(fd.get(), buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
            // An interrupted read is retried without counting anything.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                failWithErrno("cannot read " + path);
            }
            if (n == 0) {
                // The header already promised size bytes and cannot be taken back, so archiving
                // stops.
                throw ToolError(path + " became shorter while it was archived");
            }
            out_.write(std::span(buffer.data(), static_cast<std::size_t>(n)));
            left -= static_cast<std::uint64_t>(n);
        }
    }

    void link(int parent, const std::string& name, const std::string& path, const struct stat& info) {
        // A link's st_size is the length of its target; one spare byte is allowed for.
        std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t n = ::readlinkat(parent, name.c_str(), text.data(), text.size());
        if (n < 0) {
            failWithErrno("cannot read the link " + path);
        }
        text.resize(static_cast<std::size_t>(n));
        AaHeader header = metadata('L', path, info);
        // begin() + 2 puts LNK right after TYP and PAT, ahead of UID.
        header.fields.insert(header.fields.begin() + 2, aaText("LNK", text));
        emit(header);
    }

    // The fields always come in the order TYP, PAT, UID, GID, MOD, MTM. MOD keeps only the
    // permission and special bits (07777), because TYP already carries the file type.
    static AaHeader metadata(char type, const std::string& path, const struct stat& info) {
        AaHeader header;
        header.fields = {
            aaNumber("TYP", static_cast<std::uint8_t>(type)),
            aaText("PAT", path),
            aaNumber("UID", info.st_uid),
            aaNumber("GID", info.st_gid),
            aaNumber("MOD", info.st_mode & 07777),
            aaTime("MTM", info.st_mtim.tv_sec, static_cast<std::uint32_t>(info.st_mtim.tv_nsec))};
        return header;
    }

    // Names in byte order, so the same tree always gives the same archive.
    static std::vector<std::string> namesIn(int fd, const std::string& path) {
        // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate
        // is used. The caller's fd stays open for fstatat and openat.
        const int copy = ::dup(fd);
        std::unique_ptr<DIR, DirectoryCloser> dir(copy >= 0 ? ::fdopendir(copy) : nullptr);
        if (!dir) {
            // If fdopendir failed, the duplicate still belongs to this code and must be closed
            // here.
            if (copy >= 0) {
                ::close(copy);
            }
            failWithErrno("cannot list " + (path.empty() ? std::string(".") : path));
        }
        std::vector<std::string> names;
        // errno is cleared so that a null from readdir caused by an error can be told apart from
        // the normal end of the listing.
        errno = 0;
        while (const dirent* item = ::readdir(dir.get())) {
            const std::string name = item->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        if (errno != 0) {
            failWithErrno("cannot list " + path);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // In verbose mode each header's path is printed after it is written, with "." for the root.
    void emit(const AaHeader& header) {
        const std::string bytes = encodeAaHeader(header);
        out_.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (verbose_) {
            const AaField* path = header.find("PAT");
            std::printf("%s\n", path && !path->bytes.empty() ? path->bytes.c_str() : ".");
        }
    }

    ArchiveOutput& out_;
    bool verbose_;
};

} // namespace

void packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                AaCompression compression, std::size_t blockSize, bool verbose) {
    // The root is opened without O_NOFOLLOW, so a link named as the folder is followed; its
    // target's stat becomes the root header.
    const FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!root || ::fstat(root.get(), &info) != 0) {
        failWithErrno("cannot open the folder " + folder.string());
    }
    ArchiveOutput out(archive, compression, blockSize);
    // The root gets an empty path, so entry paths carry no leading folder name.
    Packer(out, verbose).folder(root.get(), "", info);
    // finish runs only after every header and data byte has been written.
    out.finish();
}

} // namespace loomia::tools
