#pragma once

#include "ByteSource.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace loomia::tools::xip {

// Passes a member's stored bytes through and hashes them; when the last byte
// has been read the digest must match the one the table of contents gives
// (its "archived-checksum"), or reading fails.  Stored pbzx chunks carry no
// check of their own, so this is what catches damage there.
class ChecksumSource : public ByteSource {
public:
    // style: the digest name ("sha1", "sha256", "md5", ...); expected in hexadecimal.
    ChecksumSource(std::unique_ptr<ByteSource> stored, const std::string& style, std::string expected);
    ChecksumSource(const ChecksumSource&) = delete;
    ChecksumSource& operator=(const ChecksumSource&) = delete;
    ~ChecksumSource() override;
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    std::unique_ptr<ByteSource> stored_;
    EVP_MD_CTX* context_;
    std::string expected_;
    bool checked_ = false;
};

} // namespace loomia::tools::xip
