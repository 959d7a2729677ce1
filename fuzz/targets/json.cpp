// The engine's JSON reader, and its quoting: any bytes quoted must read back
// as one string, unchanged when they were UTF-8 already.
#include "engine/text/Json.h"
#include "engine/text/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        parseJson(text);
    } catch (const JsonError&) {
    }
    const JsonValue quoted = parseJson(quoteJson(text));
    const std::string* string = quoted.string();
    if (!string || !isValidUtf8(*string) || (isValidUtf8(text) && *string != text)) {
        std::abort();
    }
    return 0;
}
