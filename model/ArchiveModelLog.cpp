// The job log of ArchiveModel: appending, the last-log file, saving a copy.
#include "model/ArchiveModel.h"

#include "model/OrbProduct.h"
#include "platform/AtomicFile.h"
#include "platform/XdgFolders.h"

#include <ctime>
#include <system_error>

namespace loomia {

// This text is passed to jobLog_.append as the opening of each run's log.
const std::string ArchiveModel::heading = "Loomia      Entwickelt von Vantly\n\n";

ArchiveModel::Path ArchiveModel::defaultLogURL() {
    // Without any home folder the log lives in the temporary folder for the
    // session rather than nowhere.
    const Path base =
        xdgFolder("XDG_DATA_HOME", ".local/share").value_or(std::filesystem::temp_directory_path());
    // The file sits in a folder named after the product identifier, which rememberLog creates on
    // demand.
    return base / OrbProduct::identifier / "Last-Protokoll.txt";
}

void ArchiveModel::appendLog(std::string_view text, std::string_view secret) {
    // Cleaning and masking `secret` happen before the text reaches the published log.
    const std::string cleaned = JobLog::clean(text, secret, translator_);
    log.modify([&](std::string& value) { jobLog_.append(value, cleaned, heading); });
}

void ArchiveModel::rememberLog() {
    std::error_code folderError;
    // An existing folder is not an error; any other failure skips the write.
    std::filesystem::create_directories(logURL_.parent_path(), folderError);
    if (folderError) {
        return;
    }
    try {
        writeFileAtomically(logURL_, log.get());
    } catch (const std::exception&) {
        // The last log is best effort.
    }
}

void ArchiveModel::clearLog() {
    if (busy) {
        return;
    }
    // Setting the log runs its handler, so jobLog_ restarts from the empty text; a missing
    // last-log file leaves `ignored` set and is otherwise harmless.
    log.set("");
    status.set("Protokoll gelöscht.");
    std::error_code ignored;
    std::filesystem::remove(logURL_, ignored);
}

void ArchiveModel::saveLog() {
    if (busy || log.get().empty()) {
        return;
    }
    // The time comes from services_.clock, so tests can fix it.
    const std::time_t now = std::chrono::system_clock::to_time_t(services_.clock());
    std::tm local{};
    ::localtime_r(&now, &local);
    // The stamp takes 17 characters (4+1+2+1+2+1+6), well within 32; for example, a time of
    // 14:05:09 ends it in 140509.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    const std::string name =
        std::string("Loomia-") + (language.get() == "en" ? "Log" : "Protokoll") + "-" + stamp + ".txt";

    const std::optional<Path> chosen = services_.dialogs.save({
        .title = tr("Protokoll speichern"),
        .prompt = tr("Speichern"),
        .proposedName = name,
        .plainTextOnly = true,
        .createFolders = true,
        .startFolder = destinationFolder(),
    });
    if (!chosen) {
        return;
    }
    try {
        writeFileAtomically(*chosen, log.get());
        status.set("Protokoll gespeichert.");
    } catch (const std::system_error& failure) {
        error.set(failure.code().message());
    }
}

} // namespace loomia
