/*
 * Builds the shared model and ties each published setting to the settings store. The constructor
 * reads every flag, the language and both destinations, and each change handler writes its value
 * back. The open-window and close flags of one purpose switch each other off. At construction,
 * packing falls back to 7Z when a resource folder is given but its rar tool is not executable. The
 * last stored log is loaded and cleaned, and it is rewritten only when cleaning changed it. Work
 * on other threads reaches the model through a weak reference posted via the post gate. A
 * different input list clears the listing and wipes the password it was opened with.
 */
#include "model/ArchiveModel.h"

#include "engine/process/PasswordLine.h"
#include "engine/text/Utf8.h"
#include "model/DestinationSettings.h"
#include "model/OrbProduct.h"
#include "model/SettingsKeys.h"
#include "model/ShownText.h"

#include <fstream>
#include <iterator>

#include <unistd.h>

namespace loomia {

namespace {

// The default only while nothing is stored; a stored value that is not a
// Boolean reads as off.
bool readFlag(const SettingsStore& store, SettingsKeys::Flag flag) {
    return store.has(flag.key) ? store.boolean(flag.key).value_or(false) : flag.fallback;
}

// The open-window flag reads false while its close flag is on, so a store
// holding both never shows both.
bool readOpenFlag(const SettingsStore& store, SettingsKeys::Flag open, SettingsKeys::Flag close) {
    return !readFlag(store, close) && readFlag(store, open);
}

std::string readLanguage(const SettingsStore& store) {
    // Any stored value other than "en", including no value at all, gives
    // interfaceLanguageFallback, so shownText only ever sees the two known codes.
    return store.string(SettingsKeys::interfaceLanguage) == "en"
               ? "en"
               : std::string(SettingsKeys::interfaceLanguageFallback);
}

// The last log as stored; any failure (missing, unreadable, not UTF-8)
// gives the empty text.
std::string readLastLog(const std::filesystem::path& file) {
    // Binary mode reads the bytes unchanged, so the UTF-8 check sees exactly what was written; a
    // missing file fails here.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit marks a read error, because running into the end of the file is the normal way
    // out of the copy above.
    if (in.bad() || !isValidUtf8(text)) {
        return {};
    }
    return text;
}

} // namespace

// The Token is private, so only create() can construct; the model must live in a shared_ptr for
// weak_from_this() in workerLink() to work.
std::shared_ptr<ArchiveModel> ArchiveModel::create(SettingsStore& defaults, std::optional<Path> resources,
                                                   std::optional<Path> logURL,
                                                   ArchiveModelServices services) {
    return std::make_shared<ArchiveModel>(Token{}, defaults, std::move(resources), std::move(logURL),
                                          std::move(services));
}

// Members are built in declaration order: observers_ comes first so every property can register
// with it, and services_ comes before postGate_, which reads its main queue.
ArchiveModel::ArchiveModel(Token, SettingsStore& defaults, std::optional<Path> resources,
                           std::optional<Path> logURL, ArchiveModelServices services)
    : defaults_(defaults), engineResources_(std::move(resources)),
      logURL_(logURL ? std::move(*logURL) : defaultLogURL()), services_(std::move(services)),
      postGate_(std::make_shared<PostGate>(services_.mainQueue)),
      language(observers_, "language", readLanguage(defaults),
               [this](const std::string&) {
                   // Handlers receive the old value, so the new language is read through get().
                   defaults_.set(SettingsKeys::interfaceLanguage, language.get());
                   callIfSet(onLanguageChange);
               }),
      trashAfterPacking(
          observers_, "trashAfterPacking", readFlag(defaults, SettingsKeys::trashAfterPacking),
          [this](const bool&) { writeSetting(SettingsKeys::trashAfterPacking.key, trashAfterPacking); }),
      trashAfterUnpacking(
          observers_, "trashAfterUnpacking", readFlag(defaults, SettingsKeys::trashAfterUnpacking),
          [this](const bool&) { writeSetting(SettingsKeys::trashAfterUnpacking.key, trashAfterUnpacking); }),
      revealAfterPacking(
          observers_, "revealAfterPacking", readFlag(defaults, SettingsKeys::revealAfterPacking),
          [this](const bool&) { writeSetting(SettingsKeys::revealAfterPacking.key, revealAfterPacking); }),
      revealAfterUnpacking(observers_, "revealAfterUnpacking",
                           readFlag(defaults, SettingsKeys::revealAfterUnpacking),
                           [this](const bool&) {
                               writeSetting(SettingsKeys::revealAfterUnpacking.key, revealAfterUnpacking);
                           }),
      openAfterPacking(
          observers_, "openAfterPacking",
          readOpenFlag(defaults, SettingsKeys::openAfterPacking, SettingsKeys::closeAfterPacking),
          [this](const bool&) {
              // Turning open on sets the close flag to false; that handler writes false and,
              // seeing false, leaves open alone, so the pair never loops.
              writeSetting(SettingsKeys::openAfterPacking.key, openAfterPacking);
              if (openAfterPacking) {
                  closeAfterPacking.set(false);
              }
          }),
      openAfterUnpacking(
          observers_, "openAfterUnpacking",
          readOpenFlag(defaults, SettingsKeys::openAfterUnpacking, SettingsKeys::closeAfterUnpacking),
          [this](const bool&) {
              writeSetting(SettingsKeys::openAfterUnpacking.key, openAfterUnpacking);
              if (openAfterUnpacking) {
                  closeAfterUnpacking.set(false);
              }
          }),
      closeAfterPacking(observers_, "closeAfterPacking", readFlag(defaults, SettingsKeys::closeAfterPacking),
                        [this](const bool&) {
                            // The mirror of the open handler: close on turns open off, and the
                            // open handler then stops because its value is false.
                            writeSetting(SettingsKeys::closeAfterPacking.key, closeAfterPacking);
                            if (closeAfterPacking) {
                                openAfterPacking.set(false);
                            }
                        }),
      closeAfterUnpacking(observers_, "closeAfterUnpacking",
                          readFlag(defaults, SettingsKeys::closeAfterUnpacking),
                          [this](const bool&) {
                              writeSetting(SettingsKeys::closeAfterUnpacking.key, closeAfterUnpacking);
                              if (closeAfterUnpacking) {
                                  openAfterUnpacking.set(false);
                              }
                          }),
      showMenuBar(observers_, "showMenuBar", readFlag(defaults, SettingsKeys::showMenuBar),
                  [this](const bool&) {
                      writeSetting(SettingsKeys::showMenuBar.key, showMenuBar);
                      callIfSet(onMenuBarChange);
                  }),
      files(observers_, "files", {}, [this](const std::vector<Path>& old) { filesChanged(old); }),
      packDestination(observers_, "packDestination",
                      DestinationSettings(defaults, DestinationSettings::Purpose::pack).load()),
      unpackDestination(observers_, "unpackDestination",
                        DestinationSettings(defaults, DestinationSettings::Purpose::unpack).load()),
      log(observers_, "log", "", [this](const std::string&) { jobLog_.reset(log.get()); }),
      translator_{.text = [this](std::string_view german) { return tr(german); },
                  .lines = [this](std::string_view text) { return shownText(text, language.get()); }} {
    // Debian carries no RAR packer: where none is installed a first pack in
    // RAR could only fail, so packing starts in 7Z there.  RAR stays a choice.
    if (engineResources_ && ::access(ArchiveEngine::tool(*engineResources_, "rar").c_str(), X_OK) != 0) {
        // The check only runs when a resource folder is given; without one, format keeps its RAR
        // default.
        format.set(ArchiveFormat::seven);
    }
    const std::string stored = readLastLog(logURL_);
    // When the stored file had no evaluation notice, cleaned equals stored and the file is not
    // touched.
    std::string cleaned = JobLog::removeEvaluationNotice(stored);
    const bool changed = cleaned != stored;
    log.set(std::move(cleaned));
    if (changed) {
        rememberLog();
    }
}

void ArchiveModel::WorkerLink::post(std::function<void(ArchiveModel&)> change) const {
    gate_->post([model = model_, change = std::move(change)] {
        // A change that arrives after the model is gone finds the weak reference empty and is
        // skipped.
        if (auto alive = model.lock()) {
            change(*alive);
        }
    });
}

void ArchiveModel::writeSetting(std::string_view key, bool value) {
    defaults_.set(key, value);
}

void ArchiveModel::callIfSet(const std::function<void()>& callback) const {
    if (callback) {
        callback();
    }
}

void ArchiveModel::filesChanged(const std::vector<Path>& old) {
    // Setting the same list again, for example the same two paths, still runs the handler, but it
    // keeps the listing.
    if (old != files.get()) {
        clearListing();
    }
}

void ArchiveModel::clearListing() {
    archiveEntries.set({});
    listedArchive.set(std::nullopt);
    catalogLoaded.set(false);
    // The old password is wiped before the string is emptied.
    wipePassword(listedPassword_);
    listedPassword_.clear();
}

void ArchiveModel::listedWith(const std::string& secret) {
    // The previous listing's password is wiped before the new one replaces it.
    wipePassword(listedPassword_);
    listedPassword_ = secret;
}

std::string ArchiveModel::tr(std::string_view german) const {
    return shownText(german, language.get());
}

const std::optional<ArchiveModel::Path>& ArchiveModel::destinationFolder() const {
    // Every mode other than unpack, not only pack, gets the packing destination.
    return mode.get() == Mode::unpack ? unpackDestination.get() : packDestination.get();
}

} // namespace loomia
