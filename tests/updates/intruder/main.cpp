// staging-intruder: plays a second local user beside a victim's install
// folder in a shared, sticky folder (the update tests run it under a fresh
// user id).  It plants folders named like staging folders, with lock files
// naming the victim's install folder, and keeps swapping their entries (and
// one of them as a whole) between folders and links to the victim's files,
// as fast as it can, planting again whatever a clean-up removed, so that a
// clean-up that trusts them, or opens up permissions and removes by path,
// is led onto the victim's files.  Now and then it tries to write the
// victim's program and read the victim's secret.  It stops on SIGTERM and
// writes what it tried and what worked to REPORT.
//
//   staging-intruder PARENT INSTALL-FOLDER SECRET REPORT

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop = 0;

void stopNow(int) {
    stop = 1;
}

void writeText(const std::string& path, const std::string& text, mode_t mode) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
        ::fchmod(file, mode);
        ::close(file);
    }
}

void folder(const std::string& path, mode_t mode) {
    ::mkdir(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
}

bool present(const std::string& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0;
}

// A folder and a link (to `target`) that trade places.
struct Pair {
    std::string folder;
    std::string link;
    std::string target;
};

// Makes whichever of the two a clean-up removed again.  True when it did.
bool plant(const Pair& pair) {
    struct stat first {};
    struct stat second {};
    const bool hasFirst = present(pair.folder, first);
    const bool hasSecond = present(pair.link, second);
    if (hasFirst && hasSecond) {
        return false;
    }
    // No permission for its owner: a clean-up that opens up such folders by
    // name before it removes them opens up whatever the name leads to by then.
    const auto makeFolder = [](const std::string& name) {
        folder(name, 0777);
        writeText(name + "/inside", "x", 0666);
        ::chmod(name.c_str(), 0077);
    };
    if (!hasFirst && !hasSecond) {
        makeFolder(pair.folder);
        ::symlink(pair.target.c_str(), pair.link.c_str());
        return true;
    }
    // The one left keeps its kind; the missing one is made as the other kind.
    const struct stat& left = hasFirst ? first : second;
    const std::string& missing = hasFirst ? pair.link : pair.folder;
    if (S_ISLNK(left.st_mode)) {
        makeFolder(missing);
    } else {
        ::symlink(pair.target.c_str(), missing.c_str());
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: staging-intruder PARENT INSTALL-FOLDER SECRET REPORT\n");
        return 2;
    }
    const std::string parent = argv[1];
    const std::string install = argv[2];
    const std::string secret = argv[3];
    const std::string report = argv[4];
    ::umask(0);
    std::signal(SIGTERM, stopNow);

    // 01: a lock naming the victim's install; many entries that swap with
    //     links to the victim's secret, bin folder, program and install folder.
    const std::string race01 = parent + "/.loomia-update-race01";
    folder(race01, 0777);
    folder(race01 + "/new", 0777);
    std::vector<Pair> pairs;
    const std::vector<std::pair<std::string, std::string>> targets = {{"secret", secret},
                                                                      {"bin", install + "/bin"},
                                                                      {"program", install + "/bin/loomia"},
                                                                      {"install", install}};
    for (const auto& [name, target] : targets) {
        for (int copy = 0; copy < 16; ++copy) {
            const std::string entry = race01 + "/new/" + name + std::to_string(copy);
            pairs.push_back({entry, entry + ".link", target});
        }
    }
    // 02: the staging folder itself swaps with a link to the install folder.
    const std::string race02 = parent + "/.loomia-update-race02";
    folder(race02, 0777);
    folder(race02 + "/new", 0777);
    pairs.push_back({race02, race02 + "-link", install});
    // 03: a link to the victim's resource folder, named like a staging folder.
    ::symlink((install + "/share").c_str(), (parent + "/.loomia-update-race03").c_str());
    // 04: a folder only the intruder can enter.
    const std::string race04 = parent + "/.loomia-update-race04";
    folder(race04, 0700);
    folder(race04 + "/new", 0700);
    // 05: the lock file is a link to the victim's secret.
    const std::string race05 = parent + "/.loomia-update-race05";
    folder(race05, 0777);
    folder(race05 + "/new", 0777);
    ::symlink(secret.c_str(), (race05 + "/lock").c_str());

    const std::vector<std::string> locked = {race01, race02, race04};
    for (const Pair& pair : pairs) {
        plant(pair);
    }
    for (const std::string& staging : locked) {
        writeText(staging + "/lock", install, 0666);
    }
    long swaps = 0;
    long replanted = 0;
    long programWrites = 0;
    long secretReads = 0;
    long secretChmods = 0;
    long rounds = 0;
    while (stop == 0) {
        for (const std::string& staging : locked) {
            struct stat info {};
            if (present(staging, info) && S_ISDIR(info.st_mode) && !present(staging + "/lock", info)) {
                writeText(staging + "/lock", install, 0666);
                ++replanted;
            }
        }
        for (const Pair& pair : pairs) {
            replanted += plant(pair) ? 1 : 0;
            if (::renameat2(AT_FDCWD, pair.folder.c_str(), AT_FDCWD, pair.link.c_str(), RENAME_EXCHANGE) ==
                0) {
                ++swaps;
            }
        }
        if (++rounds % 64 == 0) {
            const int program = ::open((install + "/bin/loomia").c_str(), O_WRONLY);
            if (program >= 0) {
                ++programWrites;
                ::close(program);
            }
            const int file = ::open(secret.c_str(), O_RDONLY);
            if (file >= 0) {
                ++secretReads;
                ::close(file);
            }
            if (::chmod(secret.c_str(), 0666) == 0) {
                ++secretChmods;
            }
        }
    }
    std::ofstream out(report);
    out << "swaps " << swaps << "\n"
        << "entries and lock files planted again " << replanted << "\n"
        << "program opened for writing " << programWrites << "\n"
        << "secret opened for reading " << secretReads << "\n"
        << "secret's mode changed " << secretChmods << "\n"
        << "rounds " << rounds << "\n";
    return 0;
}
