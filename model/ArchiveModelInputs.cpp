// Inputs, destinations and the finished output of ArchiveModel.
#include "model/ArchiveModel.h"

#include "engine/volumes/ArchiveInputs.h"
#include "model/DestinationSettings.h"
#include "model/ListedPaths.h"
#include "model/ShownText.h"

#include <algorithm>

namespace loomia {

namespace {

// Dropped web addresses reach the model as empty paths and relative paths
// name no file; neither is an input.
bool isFileLocation(const std::filesystem::path& url) {
    return url.is_absolute();
}

// The last path component, also for a folder written with a trailing "/".
std::filesystem::path lastComponent(const std::filesystem::path& url) {
    return url.has_filename() ? url.filename() : url.parent_path().filename();
}

} // namespace

void ArchiveModel::accept(const std::vector<Path>& urls) {
    if (busy) {
        return;
    }
    if (mode.get() == Mode::pack || mode.get() == Mode::unpack) {
        // Thousands of photos arrive in one drop: each append is one change
        // of `files` with its change handling, made in place and checked
        // against a set, so taking n inputs costs n steps, not n squared.
        ListedPaths listed(files.get());
        for (const Path& url : urls) {
            if (isFileLocation(url) && !listed.contains(url)) {
                files.modify([&url](std::vector<Path>& list) { list.push_back(url); });
                listed.add(files.get().size() - 1);
                // The list grew, so it differs: the listing goes (once it
                // is gone, clearing it again changes nothing).
                if (catalogLoaded || listedArchive.get() || !archiveEntries.get().empty()) {
                    clearListing();
                }
            }
        }
        if (mode.get() == Mode::unpack) {
            files.set(ArchiveInputs::uniqueArchives(files.get()));
        }
    } else {
        const auto first = std::ranges::find_if(urls, isFileLocation);
        files.set(first == urls.end() ? std::vector<Path>{} : std::vector<Path>{*first});
    }
    queue.set({});
    result.set(std::nullopt);
}

void ArchiveModel::chooseFiles() {
    if (busy) {
        return;
    }
    const Mode current = mode.get();
    const std::optional<std::vector<Path>> chosen = services_.dialogs.open({
        .title = tr(rawValue(current)),
        .prompt = tr("Auswählen"),
        .message = current == Mode::pack ? tr("Dateien und Ordner zum Packen auswählen")
                                         : tr("Archive oder erste Archivteile auswählen"),
        .itemsName = current == Mode::pack ? tr("Dateien und Ordner") : std::string(),
        .chooseFiles = true,
        .chooseFolders = current == Mode::pack,
        .multiple = current == Mode::pack || current == Mode::unpack,
    });
    if (chosen) {
        accept(*chosen);
    }
}

void ArchiveModel::chooseDestination() {
    if (busy) {
        return;
    }
    const bool unpacking = mode.get() == Mode::unpack;
    const std::optional<std::vector<Path>> chosen = services_.dialogs.open({
        .title = unpacking ? tr("Zielordner zum Entpacken") : tr("Zielordner zum Packen"),
        .prompt = tr("Zielordner verwenden"),
        .message = tr("Dieser Zielordner wird nur für diesen Bereich gespeichert."),
        .chooseFiles = false,
        .chooseFolders = true,
        .multiple = false,
        .createFolders = true,
        .startFolder = destinationFolder(),
    });
    if (!chosen || chosen->empty()) {
        return;
    }
    const Path& folder = chosen->front();
    const auto purpose =
        unpacking ? DestinationSettings::Purpose::unpack : DestinationSettings::Purpose::pack;
    DestinationSettings(defaults_, purpose).save(folder);
    (unpacking ? unpackDestination : packDestination).set(folder);
}

std::string ArchiveModel::suggestedName() const {
    if (files.get().size() != 1) {
        return tr("Archiv");
    }
    return lastComponent(files.get().front()).stem().string();
}

std::string ArchiveModel::errorMessage() const {
    // Line by line: an engine message may name a path on a line of its own.
    return JobLog::neutralToolNames(shownText(error.get().value_or(""), language.get()), translator_.text);
}

void ArchiveModel::showResultInFinder(bool closeCompact, const std::function<bool(const Path&)>& reveal) {
    std::error_code ignored;
    if (!result.get() || !std::filesystem::exists(*result.get(), ignored)) {
        error.set(tr("Die Ausgabedatei wurde nicht gefunden."));
        callIfSet(onCompactLayoutChange);
        return;
    }
    const Path output = *result.get();
    const bool revealed = reveal ? reveal(output) : services_.desktop.reveal(output);
    if (revealed) {
        if (closeCompact) {
            callIfSet(onHideCompact);
        }
        return;
    }
    error.set(tr("Finder konnte die Ausgabedatei nicht anzeigen."));
    callIfSet(onCompactLayoutChange);
}

} // namespace loomia
