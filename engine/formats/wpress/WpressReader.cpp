// The engine's own reader for WPRESS backups: a plain sequence of entry
// headers, each followed by its content, read in one forward pass.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/ConfinedFolder.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/formats/wpress/Crc32.h"
#include "engine/formats/wpress/WpressHeader.h"
#include "engine/formats/wpress/WpressSettings.h"
#include "engine/process/ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace loomia {

namespace {

constexpr std::string_view damagedHeaderMessage = "Beschädigter WPRESS-Dateikopf.";
constexpr std::string_view invalidArchiveMessage = "Ungültiges oder nicht unterstütztes WPRESS-Archiv.";
constexpr std::string_view unsafePathMessage = "Unsicherer Pfad im Archiv.";
constexpr std::string_view incompleteMessage = "WPRESS-Datei ist unvollständig.";
constexpr std::string_view settingsTooLargeMessage = "WPRESS-Konfiguration ist zu groß.";
constexpr std::string_view extrasMessage =
    "Dieses WPRESS-Archiv nutzt zusätzliche Kompression oder Verschlüsselung. Unterstützt werden derzeit "
    "klassische unverschlüsselte WPRESS-Archive.";
constexpr std::string_view outputExistsMessage =
    "Doppelter Dateiname oder Ausgabedatei konnte nicht angelegt werden.";
constexpr std::string_view checksumMessage = "WPRESS-Prüfsumme stimmt nicht: ";
constexpr std::string_view noEntriesMessage = "Keine Einträge im WPRESS-Archiv gefunden.";

constexpr std::string_view settingsName = "package.json";
// The settings file is read whole, so its size is bounded.
constexpr std::uint64_t settingsLimit = 16'000'000;
// Contents are copied in chunks of this size; cancellation is checked
// between chunks, so it takes effect within one chunk.
constexpr std::size_t chunkSize = 1 << 20;
// Each chunk passes through a buffer of this size: small enough to stay in
// the core's own cache between the read, the checksum and the write.  A
// buffer of a whole chunk falls out of it, and then copying runs at half
// the speed or worse.
constexpr std::size_t pieceSize = 256 * 1024;

[[noreturn]] void throwErrno(const char* operation, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(operation, path, std::error_code(errno, std::generic_category()));
}

[[noreturn]] void fail(std::string_view message) {
    throw ArchiveFailure(std::string(message));
}

// Reads until `length` bytes arrived or the file ends; returns the count.
std::size_t readUpTo(int fd, char* data, std::size_t length, const std::filesystem::path& archive) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, data + got, length - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("read", archive);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void writeAll(int fd, const char* data, std::size_t length, const std::filesystem::path& output) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write", output);
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

off_t seekTo(int fd, off_t offset, int whence, const std::filesystem::path& archive) {
    const off_t position = ::lseek(fd, offset, whence);
    if (position < 0) {
        throwErrno("seek", archive);
    }
    return position;
}

// The components of the entry's location below the target, as a
// standardised path would give them: empty and "." parts dropped.  The
// caller has already refused ".." parts, so an empty result is the one way
// the location can fall outside the target (it would be the target itself).
std::vector<std::string> locationComponents(const std::string& path) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            components.push_back(std::move(part));
        }
        start = end + 1;
    }
    return components;
}

// One forward pass over an opened backup: entry after entry, each listed
// and, unless listing, checked and copied out.
class WpressPass {
public:
    WpressPass(ArchiveEngine& engine, const std::filesystem::path& archive, ArchiveAction action,
               const std::filesystem::path& target)
        : engine_(engine), archive_(archive), action_(action), target_(target), file_(openArchive()) {
        total_ = seekTo(file_.get(), 0, SEEK_END, archive_);
        seekTo(file_.get(), 0, SEEK_SET, archive_);
        ::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    // Reads up to the terminator or the end of the file; returns the number
    // of entries.
    std::uint64_t readAll() {
        std::uint64_t count = 0;
        while (const std::optional<WpressHeader> header = nextHeader()) {
            readEntry(*header);
            ++count;
        }
        return count;
    }

private:
    // Opened without waiting and read only when regular: a named pipe put in
    // the archive's place would otherwise hold the engine itself.
    FileDescriptor openArchive() const {
        FileDescriptor file(::open(archive_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file) {
            throwErrno("open", archive_);
        }
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            throw ArchiveFailure(std::string(notRegularFileMessage) + "\n" + archive_.string());
        }
        return file;
    }

    void throwIfCancelled() const {
        if (engine_.isCancelled()) {
            fail(cancelledMessage);
        }
    }

    // The next entry's header; none at the terminator or the end of the file.
    std::optional<WpressHeader> nextHeader() {
        throwIfCancelled();
        const std::size_t got = readUpTo(file_.get(), block_.data(), block_.size(), archive_);
        if (got == 0) {
            return std::nullopt;
        }
        if (got < block_.size()) {
            fail(damagedHeaderMessage);
        }
        if (WpressHeader::isTerminator(block_)) {
            return std::nullopt;
        }
        WpressHeader header = WpressHeader::decode(block_);
        if (!header.isValid()) {
            fail(invalidArchiveMessage);
        }
        return header;
    }

    void readEntry(const WpressHeader& header) {
        const std::string path = header.path();
        if (isUnsafeWpressPath(path)) {
            fail(unsafePathMessage);
        }
        const std::uint64_t size = *header.size;
        const off_t offset = seekTo(file_.get(), 0, SEEK_CUR, archive_);
        if (total_ < offset || static_cast<std::uint64_t>(total_ - offset) < size) {
            fail(incompleteMessage);
        }
        if (header.name == settingsName) {
            checkSettings(size, offset);
        }

        if (engine_.catalogEntry) {
            engine_.catalogEntry(ArchiveEntry(path, false, size, ""));
        }
        engine_.emit(path + " · " + std::to_string(size) + " Bytes\n");

        if (action_ == ArchiveAction::list) {
            // A listing never reads contents.  size fits: it was checked
            // against the bytes left in the file.  Listed entries count too,
            // or every listing would end in "no entries".
            seekTo(file_.get(), offset + static_cast<off_t>(size), SEEK_SET, archive_);
            return;
        }
        copyEntry(header, path, size);
    }

    // Reads the settings file at offset whole and leaves the file there again.
    void checkSettings(std::uint64_t size, off_t offset) {
        if (size >= settingsLimit) {
            fail(settingsTooLargeMessage);
        }
        std::string settings(size, '\0');
        if (readUpTo(file_.get(), settings.data(), settings.size(), archive_) < settings.size()) {
            fail(incompleteMessage);
        }
        if (wpressSettingsDeclareExtras(settings)) {
            fail(extrasMessage);
        }
        seekTo(file_.get(), offset, SEEK_SET, archive_);
    }

    // Unpacks the content into its file below the target, or only reads it
    // through when testing; checks its checksum either way.
    void copyEntry(const WpressHeader& header, const std::string& path, std::uint64_t size) {
        std::vector<std::string> components = locationComponents(path);
        if (components.empty()) {
            fail(unsafePathMessage);
        }
        std::filesystem::path outputPath = target_;
        for (const std::string& component : components) {
            outputPath /= component;
        }
        FileDescriptor output;
        if (action_ == ArchiveAction::unpack) {
            output = createOutput(std::move(components));
        }
        const std::uint32_t crc = copyContent(size, header.checksum.has_value(), output.get(), outputPath);
        if (output && ::close(output.release()) != 0) {
            throwErrno("close", outputPath);
        }
        if (header.checksum && crc != *header.checksum) {
            fail(std::string(checksumMessage) + path);
        }
    }

    // A new file at the components below the target, in folders made as needed.
    FileDescriptor createOutput(std::vector<std::string> components) {
        if (!outputRoot_) {
            outputRoot_.emplace(target_, engine_.toolFolder());
        }
        const std::string leaf = std::move(components.back());
        components.pop_back();
        const FileDescriptor folder = outputRoot_->openFolder(components);
        FileDescriptor output = ConfinedFolder::createFile(folder, leaf);
        if (!output) {
            fail(outputExistsMessage);
        }
        return output;
    }

    // Copies size bytes of content to output (none: -1); returns their CRC-32
    // when asked to compute it.
    std::uint32_t copyContent(std::uint64_t size, bool checksum, int output,
                              const std::filesystem::path& outputPath) {
        if (!buffer_) {
            buffer_ = std::make_unique_for_overwrite<char[]>(pieceSize);
        }
        Crc32 crc;
        std::uint64_t remaining = size;
        while (remaining > 0) {
            throwIfCancelled();
            std::size_t chunk = std::min<std::uint64_t>(remaining, chunkSize);
            remaining -= chunk;
            while (chunk > 0) {
                const std::size_t wanted = std::min(chunk, pieceSize);
                ssize_t n;
                do {
                    n = ::read(file_.get(), buffer_.get(), wanted);
                } while (n < 0 && errno == EINTR);
                if (n < 0) {
                    throwErrno("read", archive_);
                }
                if (n == 0) {
                    fail(incompleteMessage);
                }
                const auto length = static_cast<std::size_t>(n);
                if (checksum) {
                    crc.update(buffer_.get(), length);
                }
                if (output >= 0) {
                    writeAll(output, buffer_.get(), length, outputPath);
                }
                chunk -= length;
            }
        }
        return crc.value();
    }

    ArchiveEngine& engine_;
    const std::filesystem::path& archive_;
    const ArchiveAction action_;
    const std::filesystem::path& target_;
    const FileDescriptor file_;
    off_t total_ = 0;
    std::string block_ = std::string(WpressHeader::length, '\0');
    std::unique_ptr<char[]> buffer_;           // allocated by the first content copied
    std::optional<ConfinedFolder> outputRoot_; // opened by the first entry unpacked
};

} // namespace

void ArchiveEngine::wpress(const std::filesystem::path& archive, ArchiveAction action,
                           const std::filesystem::path& target) {
    const std::uint64_t count = WpressPass(*this, archive, action, target).readAll();
    if (count == 0) {
        fail(noEntriesMessage);
    }
    emit(std::to_string(count) + " WPRESS-Einträge gelesen.\n");
}

} // namespace loomia
