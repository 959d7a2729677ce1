#include "model/ArchiveModel.h"

#include "engine/text/Utf8.h"
#include "model/AppText.h"
#include "model/DestinationSettings.h"
#include "model/OrbProduct.h"

#include <fstream>
#include <iterator>

namespace loomia {

namespace {

constexpr std::string_view trashAfterPackingKey = "trashAfterPacking";
constexpr std::string_view trashAfterUnpackingKey = "trashAfterUnpacking";
constexpr std::string_view revealAfterPackingKey = "revealAfterPacking";
constexpr std::string_view revealAfterUnpackingKey = "revealAfterUnpacking";
constexpr std::string_view openAfterPackingKey = "openAfterPacking";
constexpr std::string_view openAfterUnpackingKey = "openAfterUnpacking";
constexpr std::string_view closeAfterPackingKey = "closeAfterPacking";
constexpr std::string_view closeAfterUnpackingKey = "closeAfterUnpacking";
constexpr std::string_view showMenuBarKey = "showMenuBar";

bool readFlag(const SettingsStore& store, std::string_view key) {
    return store.boolean(key).value_or(false);
}

// The open-window flag reads false while its close flag is on, so a store
// holding both never shows both.
bool readOpenFlag(const SettingsStore& store, std::string_view openKey, std::string_view closeKey) {
    return !readFlag(store, closeKey) && readFlag(store, openKey);
}

std::string readLanguage(const SettingsStore& store) {
    return store.string(OrbProduct::languageKey) == "en" ? "en" : "de";
}

// The last log as stored; any failure (missing, unreadable, not UTF-8)
// gives the empty text.
std::string readLastLog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !isValidUtf8(text)) {
        return {};
    }
    return text;
}

} // namespace

std::shared_ptr<ArchiveModel> ArchiveModel::create(SettingsStore& defaults, std::optional<Path> resources,
                                                   std::optional<Path> logURL,
                                                   ArchiveModelServices services) {
    return std::make_shared<ArchiveModel>(Token{}, defaults, std::move(resources), std::move(logURL),
                                          std::move(services));
}

ArchiveModel::ArchiveModel(Token, SettingsStore& defaults, std::optional<Path> resources,
                           std::optional<Path> logURL, ArchiveModelServices services)
    : defaults_(defaults), engineResources_(std::move(resources)),
      logURL_(logURL ? std::move(*logURL) : defaultLogURL()), services_(std::move(services)),
      postGate_(std::make_shared<PostGate>(services_.mainQueue)),
      language(observers_, "language", readLanguage(defaults),
               [this](const std::string&) {
                   defaults_.set(OrbProduct::languageKey, language.get());
                   callIfSet(onLanguageChange);
               }),
      trashAfterPacking(observers_, "trashAfterPacking", readFlag(defaults, trashAfterPackingKey),
                        [this](const bool&) { writeSetting(trashAfterPackingKey, trashAfterPacking); }),
      trashAfterUnpacking(observers_, "trashAfterUnpacking", readFlag(defaults, trashAfterUnpackingKey),
                          [this](const bool&) { writeSetting(trashAfterUnpackingKey, trashAfterUnpacking); }),
      revealAfterPacking(observers_, "revealAfterPacking", readFlag(defaults, revealAfterPackingKey),
                         [this](const bool&) { writeSetting(revealAfterPackingKey, revealAfterPacking); }),
      revealAfterUnpacking(
          observers_, "revealAfterUnpacking", readFlag(defaults, revealAfterUnpackingKey),
          [this](const bool&) { writeSetting(revealAfterUnpackingKey, revealAfterUnpacking); }),
      openAfterPacking(observers_, "openAfterPacking",
                       readOpenFlag(defaults, openAfterPackingKey, closeAfterPackingKey),
                       [this](const bool&) {
                           writeSetting(openAfterPackingKey, openAfterPacking);
                           if (openAfterPacking) {
                               closeAfterPacking.set(false);
                           }
                       }),
      openAfterUnpacking(observers_, "openAfterUnpacking",
                         readOpenFlag(defaults, openAfterUnpackingKey, closeAfterUnpackingKey),
                         [this](const bool&) {
                             writeSetting(openAfterUnpackingKey, openAfterUnpacking);
                             if (openAfterUnpacking) {
                                 closeAfterUnpacking.set(false);
                             }
                         }),
      closeAfterPacking(observers_, "closeAfterPacking", readFlag(defaults, closeAfterPackingKey),
                        [this](const bool&) {
                            writeSetting(closeAfterPackingKey, closeAfterPacking);
                            if (closeAfterPacking) {
                                openAfterPacking.set(false);
                            }
                        }),
      closeAfterUnpacking(observers_, "closeAfterUnpacking", readFlag(defaults, closeAfterUnpackingKey),
                          [this](const bool&) {
                              writeSetting(closeAfterUnpackingKey, closeAfterUnpacking);
                              if (closeAfterUnpacking) {
                                  openAfterUnpacking.set(false);
                              }
                          }),
      showMenuBar(observers_, "showMenuBar",
                  defaults.has(showMenuBarKey) ? readFlag(defaults, showMenuBarKey) : true,
                  [this](const bool&) {
                      writeSetting(showMenuBarKey, showMenuBar);
                      callIfSet(onMenuBarChange);
                  }),
      files(observers_, "files", {}, [this](const std::vector<Path>& old) { filesChanged(old); }),
      packDestination(observers_, "packDestination",
                      DestinationSettings(defaults, DestinationSettings::Purpose::pack).load()),
      unpackDestination(observers_, "unpackDestination",
                        DestinationSettings(defaults, DestinationSettings::Purpose::unpack).load()),
      log(observers_, "log", "", [this](const std::string&) { jobLog_.reset(log.get()); }),
      translator_{.text = [this](std::string_view german) { return tr(german); },
                  .lines = [this](std::string_view text) { return AppText::lines(text, language.get()); }} {
    const std::string stored = readLastLog(logURL_);
    std::string cleaned = JobLog::removeEvaluationNotice(stored);
    const bool changed = cleaned != stored;
    log.set(std::move(cleaned));
    if (changed) {
        rememberLog();
    }
}

void ArchiveModel::WorkerLink::post(std::function<void(ArchiveModel&)> change) const {
    gate_->post([model = model_, change = std::move(change)] {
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
    if (old != files.get()) {
        clearListing();
    }
}

void ArchiveModel::clearListing() {
    archiveEntries.set({});
    listedArchive.set(std::nullopt);
    catalogLoaded.set(false);
}

std::string ArchiveModel::tr(std::string_view german) const {
    return AppText::text(german, language.get());
}

const std::optional<ArchiveModel::Path>& ArchiveModel::destinationFolder() const {
    return mode.get() == Mode::unpack ? unpackDestination.get() : packDestination.get();
}

} // namespace loomia
