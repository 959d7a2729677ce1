#include "engine/process/ToolConfinement.h"

#include "engine/process/ChildProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace loomia {

namespace {

// Writes text to a file of /proc; 0 or -1 with errno.
int writeProcFile(const char* path, const char* text) noexcept {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    const ssize_t written = ::write(fd, text, length);
    const int error = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(length)) {
        errno = written < 0 ? error : EIO;
        return -1;
    }
    return 0;
}

// Closes fd and hands on the result, keeping the errno of a failed step.
int closing(int fd, int result) noexcept {
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

bool probeConfinement() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/Loomia-probe-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        return false;
    }
    bool confined = false;
    {
        const FileDescriptor folder(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        SpawnOptions options;
        options.pipeOutput = false;
        options.folder = folder.get();
        options.confinedTo = folder.get();
        try {
            ChildProcess probe("/bin/true", {}, options);
            confined = probe.reap() == 0;
        } catch (const std::system_error&) {
            confined = false;
        }
    }
    ::rmdir(pattern.c_str());
    return confined;
}

} // namespace

ConfinementPlan confinementPlan() {
    ConfinementPlan plan;
    plan.ownUserNamespace = ::geteuid() != 0;
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    std::snprintf(plan.userMap, sizeof plan.userMap, "%u %u 1", user, user);
    std::snprintf(plan.groupMap, sizeof plan.groupMap, "%u %u 1", group, group);
    return plan;
}

int confineToFolder(const ConfinementPlan& plan, int folder) noexcept {
    // The working folder is carried into the new mount namespace; a
    // descriptor is not (it stays on the old, writable mounts).
    if (::fchdir(folder) != 0) {
        return -1;
    }
    if (plan.ownUserNamespace) {
        // Mapped to ourselves: tools that hand their files to their own user
        // (7-Zip, cp -a) must find that user in the namespace.  The maps are
        // written by the process itself, which must be dumpable for that
        // (its /proc files are root's otherwise); see ChildProcess.
        if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            writeProcFile("/proc/self/setgroups", "deny") != 0 ||
            writeProcFile("/proc/self/uid_map", plan.userMap) != 0 ||
            writeProcFile("/proc/self/gid_map", plan.groupMap) != 0) {
            return -1;
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return -1;
    }
    // Nothing done here may reach the mounts of the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return -1;
    }
    // A writable copy of the folder's mount, rooted at the folder, taken
    // before everything turns read-only.
    const int writable =
        static_cast<int>(::syscall(SYS_open_tree, AT_FDCWD, ".", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC));
    if (writable < 0) {
        return -1;
    }
    mount_attr readOnly{};
    readOnly.attr_set = MOUNT_ATTR_RDONLY;
    if (::syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &readOnly, sizeof readOnly) != 0) {
        return closing(writable, -1);
    }
    // Laid over the folder itself, so its path leads there as well; the
    // tool starts inside it.
    if (::syscall(SYS_move_mount, writable, "", AT_FDCWD, ".", MOVE_MOUNT_F_EMPTY_PATH) != 0 ||
        ::fchdir(writable) != 0) {
        return closing(writable, -1);
    }
    ::close(writable);
    // Root keeps its other powers (reading any archive), but not the one to
    // mount anything back.
    if (!plan.ownUserNamespace && ::prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0) != 0) {
        return -1;
    }
    return 0;
}

bool toolConfinementAvailable() {
    if (const char* setting = std::getenv("LOOMIA_TOOL_CONFINEMENT");
        setting && std::string_view(setting) == "off") {
        return false;
    }
    static const bool available = probeConfinement();
    return available;
}

} // namespace loomia
