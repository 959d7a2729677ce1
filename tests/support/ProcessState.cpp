#include "support/ProcessState.h"

#include <sys/syscall.h>

#include <filesystem>
#include <fstream>
#include <map>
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

std::vector<RunningProcess> descendantsOf(pid_t ancestor) {
    struct Entry {
        pid_t parent;
        std::string name;
    };
    std::map<pid_t, Entry> processes;
    std::error_code error;
    // Processes come and go while /proc is read: every step may fail.
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string id = it->path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(it->path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) {
            continue;
        }
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const auto open = text.find('(');
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size() ||
            text[close + 2] == 'Z') {
            continue;
        }
        processes[std::stoi(id)] = {std::stoi(text.substr(close + 4)),
                                    text.substr(open + 1, close - open - 1)};
    }
    std::vector<RunningProcess> found;
    for (const auto& [pid, entry] : processes) {
        for (pid_t up = entry.parent; up > 1;) {
            if (up == ancestor) {
                found.push_back({pid, entry.name});
                break;
            }
            const auto parent = processes.find(up);
            up = parent == processes.end() ? 0 : parent->second.parent;
        }
    }
    return found;
}

} // namespace loomia::test
