#include "engine/formats/stream/StreamTest.h"

#include "engine/ArchiveFailure.h"
#include "engine/formats/stream/StreamDecoders.h"
#include "engine/process/RunningTool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace loomia {

namespace {

// The first `count` bytes the decoder writes (fewer when its output is
// shorter or it fails); the decoder is stopped once they are read.
std::vector<std::uint8_t> decodedHead(ArchiveEngine& engine, const ToolCall& decoder, std::size_t count) {
    auto [readEnd, writeEnd] = makePipe();
    SpawnOptions options = toolSpawnOptions(engine);
    options.outputInto = writeEnd.get();
    RunningTool running(engine, decoder.tool, decoder.arguments, options);
    writeEnd.reset();
    std::vector<std::uint8_t> head(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(readEnd.get(), head.data() + filled, count - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    head.resize(filled);
    ChildProcess& process = running.process();
    process.kill();
    readEnd.reset();
    process.waitForExit();
    running.forget();
    process.reap();
    if (engine.isCancelled()) {
        throw ArchiveFailure(std::string(cancelledMessage));
    }
    return head;
}

bool isZip(const std::vector<std::uint8_t>& head) {
    return head.size() >= 2 && head[0] == 'P' && head[1] == 'K';
}

} // namespace

bool testStreamWithoutStoring(ArchiveEngine& engine, const std::filesystem::path& archive) {
    const ToolCall decoder = decodeToOutput(engine, archive);
    const std::vector<std::uint8_t> head = decodedHead(engine, decoder, 512);
    if (isZip(head)) {
        return false;
    }
    if (hasTarMagic(head) || decodedNameSaysTar(archive)) {
        engine.tarReadFed({decoder.tool, decoder.arguments, archive}, ArchiveAction::test, {});
        return true;
    }
    // Anything else: the decoding itself is the test.
    RunOptions options;
    options.discardOutput = true;
    engine.run(decoder.tool, decoder.arguments, options);
    return true;
}

bool extractStreamWithoutStoring(ArchiveEngine& engine, const std::filesystem::path& archive,
                                 const std::filesystem::path& target) {
    const ToolCall decoder = decodeToOutput(engine, archive);
    const std::vector<std::uint8_t> head = decodedHead(engine, decoder, 512);
    if (isZip(head) || !(hasTarMagic(head) || decodedNameSaysTar(archive))) {
        return false;
    }
    engine.tarReadFed({decoder.tool, decoder.arguments, archive}, ArchiveAction::unpack, target);
    return true;
}

} // namespace loomia
