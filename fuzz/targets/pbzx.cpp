// xip's pbzx decoder: chunk headers, xz chunks and stored ones.
#include "PbzxStream.h"
#include "XipError.h"
#include "support/MemorySource.h"

#include <cstdint>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        PbzxStream stream(std::make_unique<fuzz::MemorySource>(data, size));
        fuzz::drain(stream);
    } catch (const XipError&) {
    }
    return 0;
}
