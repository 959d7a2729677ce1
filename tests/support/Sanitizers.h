#pragma once

namespace loomia::test {

// Whether this build runs under ThreadSanitizer or AddressSanitizer.  Their
// shadow memory and their own allocator make what a test measures or
// searches of the process's memory say nothing about the code under test.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool builtWithSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr bool builtWithSanitizer = true;
#else
inline constexpr bool builtWithSanitizer = false;
#endif
#else
inline constexpr bool builtWithSanitizer = false;
#endif

} // namespace loomia::test
