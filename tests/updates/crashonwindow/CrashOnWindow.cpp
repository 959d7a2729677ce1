// Preloaded into Loomia by the update tests (LD_PRELOAD): a program whose
// install folder holds share/loomia/crash-on-window dies (SIGSEGV) the
// moment it maps its first window on the X server, as a release would that
// crashes while it builds its window.  Every other program runs as usual.

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace {

bool marked() {
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return false;
    }
    std::string root(exe, static_cast<std::size_t>(length));
    root = root.substr(0, root.rfind('/')); // bin
    root = root.substr(0, root.rfind('/')); // the install folder
    return ::access((root + "/share/loomia/crash-on-window").c_str(), F_OK) == 0;
}

} // namespace

extern "C" {

struct xcb_void_cookie_t {
    unsigned int sequence;
};

xcb_void_cookie_t xcb_map_window(void* connection, std::uint32_t window) {
    if (marked()) {
        std::raise(SIGSEGV);
    }
    using Map = xcb_void_cookie_t (*)(void*, std::uint32_t);
    static const auto real = reinterpret_cast<Map>(::dlsym(RTLD_NEXT, "xcb_map_window"));
    return real(connection, window);
}
}
