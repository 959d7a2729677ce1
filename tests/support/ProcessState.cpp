#include "support/ProcessState.h"

#include <sys/syscall.h>

#include <fstream>
#include <string>

namespace loomia::test {

bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return true;
    }
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool waitingInOpen(pid_t pid) {
    // The number of the system call the process is blocked in, or "running".
    std::ifstream current("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(current >> number)) {
        return false;
    }
    return number == SYS_open || number == SYS_openat;
}

} // namespace loomia::test
