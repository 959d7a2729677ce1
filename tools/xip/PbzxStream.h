#pragma once

#include "ByteSource.h"

#include <memory>
#include <vector>

namespace loomia::tools::xip {

// Decodes a pbzx stream: the magic "pbzx" and the big-endian chunk size, then
// chunks of [uncompressed size, stored size, data], each an xz stream, or the
// plain bytes when the stored size equals the uncompressed one.
class PbzxStream : public ByteSource {
public:
    explicit PbzxStream(std::unique_ptr<ByteSource> raw);
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    bool loadChunk();

    std::unique_ptr<ByteSource> raw_;
    std::vector<std::uint8_t> stored_;
    std::vector<std::uint8_t> chunk_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

} // namespace loomia::tools::xip
