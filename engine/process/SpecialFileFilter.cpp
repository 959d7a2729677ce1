/*
 * Builds a seccomp BPF program that makes mknod and mknodat fail with EPERM unless the requested
 * mode's file type is none or regular, and hands it out as a sock_fprog. Calls made under another
 * architecture's convention pass unchecked. The program is a constexpr array; specialFileFilter
 * copies it once into a static array, because sock_fprog points to instructions it may change, and
 * returns the same filter every time.
 */
#include "engine/process/SpecialFileFilter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace loomia {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t nativeArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t nativeArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the special-file filter needs this architecture's audit value"
#endif

// The program refuses every system call number at or above this value before it looks at which
// call it is.
constexpr std::uint32_t x32Bit = 0x40000000;

// The low 32 bits of a system call argument (the mode is a 32-bit value).
constexpr std::uint32_t argumentLow(int index) {
    // Gives an offset into seccomp_data for a 32-bit BPF load. On big-endian machines the low half
    // of the 64-bit argument lies in its second four bytes. Example: on little-endian, argument 2
    // (mknodat's mode) lies at offsetof(args) + 16.
    const auto offset =
        offsetof(seccomp_data, args) + static_cast<std::size_t>(index) * sizeof(std::uint64_t);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<std::uint32_t>(offset + sizeof(std::uint32_t));
#else
    return static_cast<std::uint32_t>(offset);
#endif
}

constexpr sock_filter statement(std::uint16_t code, std::uint32_t value) {
    return sock_filter{code, 0, 0, value};
}
constexpr sock_filter jumpIfEqual(std::uint32_t value, std::uint8_t ifEqual, std::uint8_t otherwise) {
    return sock_filter{BPF_JMP | BPF_JEQ | BPF_K, ifEqual, otherwise, value};
}

constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
// EPERM goes into the data bits of the return value, so a refused call fails with that errno.
constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);

// Jump offsets count from the instruction after the jump.
constexpr std::array program{
    /* 0 */ statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /* 1 */ jumpIfEqual(nativeArchitecture, 1, 0),
    /* 2 */ statement(BPF_RET | BPF_K, allow), // another calling convention: not our tools'
    /* 3 */ statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 4 */ sock_filter{BPF_JMP | BPF_JGE | BPF_K, 0, 1, x32Bit},
    /* 5 */ statement(BPF_RET | BPF_K, refuse),
    /* 6 */ jumpIfEqual(SYS_mknodat, 4, 0), // to 11
#ifdef SYS_mknod
    /* 7 */ jumpIfEqual(SYS_mknod, 1, 0), // to 9
#else
    /* 7 */ statement(BPF_RET | BPF_K, allow),
#endif
    /* 8 */ statement(BPF_RET | BPF_K, allow),
    /* 9 */ statement(BPF_LD | BPF_W | BPF_ABS, argumentLow(1)),  // mknod's mode
    /* 10 */ statement(BPF_JMP | BPF_JA, 1),                      // to 12
    /* 11 */ statement(BPF_LD | BPF_W | BPF_ABS, argumentLow(2)), // mknodat's mode
    /* 12 */ statement(BPF_ALU | BPF_AND | BPF_K, S_IFMT),
    /* 13 */ jumpIfEqual(0, 2, 0),       // to 16: no type is a regular file
    /* 14 */ jumpIfEqual(S_IFREG, 1, 0), // to 16
    /* 15 */ statement(BPF_RET | BPF_K, refuse),
    /* 16 */ statement(BPF_RET | BPF_K, allow),
};

} // namespace

const sock_fprog& specialFileFilter() {
    // Both statics are initialised once, on the first call, and thread-safely; every later call
    // returns the same filter.
    static sock_filter instructions[program.size()] = {};
    static const sock_fprog filter = [] {
        for (std::size_t i = 0; i < program.size(); ++i) {
            instructions[i] = program[i];
        }
        return sock_fprog{static_cast<unsigned short>(program.size()), instructions};
    }();
    return filter;
}

} // namespace loomia
