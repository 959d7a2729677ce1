/*
 * Wraps a source so that every byte read through it also feeds an OpenSSL digest. At the end of
 * the stream the digest is rendered as lowercase hexadecimal and compared with the expected value,
 * and a mismatch throws ToolError.
 */
#include "ChecksumSource.h"

#include "tools/toolsupport/ToolError.h"

#include <algorithm>
#include <cctype>

namespace loomia::tools::xip {

ChecksumSource::ChecksumSource(std::unique_ptr<ByteSource> stored, const std::string& style,
                               std::string expected)
    : stored_(std::move(stored)), context_(EVP_MD_CTX_new()), expected_(std::move(expected)) {
    // Lowercases the expected value to match the hex built at the end, so "AB12" becomes "ab12".
    std::transform(expected_.begin(), expected_.end(), expected_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const EVP_MD* digest = EVP_get_digestbyname(style.c_str());
    // context_ is freed here because the destructor does not run when the constructor throws.
    if (!context_ || !digest || EVP_DigestInit_ex(context_, digest, nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw ToolError("unsupported checksum " + style);
    }
}

ChecksumSource::~ChecksumSource() {
    EVP_MD_CTX_free(context_);
}

std::size_t ChecksumSource::read(std::uint8_t* buffer, std::size_t size) {
    const std::size_t got = stored_->read(buffer, size);
    if (got > 0) {
        EVP_DigestUpdate(context_, buffer, got);
        return got;
    }
    // The check runs once, on the first end-of-stream read; a request for 0 bytes is skipped
    // because its 0 result does not mean the end.
    if (!checked_ && size > 0) {
        checked_ = true;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest, &length);
        std::string hex;
        static constexpr char digits[] = "0123456789abcdef";
        for (unsigned int i = 0; i < length; ++i) {
            // Each byte gives two digits, high nibble first: 0x3f becomes "3f".
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
        if (hex != expected_) {
            throw ToolError("the Content member is damaged (checksum mismatch)");
        }
    }
    return 0;
}

} // namespace loomia::tools::xip
