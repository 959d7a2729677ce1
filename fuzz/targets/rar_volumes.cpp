// The RAR bridge's own reading of RAR headers: the signature, and the
// RAR 5 end-of-archive header that tells whether another volume follows.
#include "support/MemoryFile.h"
#include "tools/xad/RarSignature.h"
#include "tools/xad/RarVolumes.h"

#include <cstdint>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile input;
    input.fill(data, size);
    xad::startsWithRarSignature(input.path());
    xad::continuesInNextVolume(input.path());
    return 0;
}
