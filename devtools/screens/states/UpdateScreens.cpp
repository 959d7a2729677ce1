// The update windows, one per request of an update's life.
#include "ScreenRegistry.h"
#include "platform/MemorySettingsStore.h"
#include "ui/updates/LocalizedUpdateDriver.h"

#include <deque>

namespace loomia::screens {

namespace {

using namespace loomia::updates;

// The drivers outlive the panels the tool renders and discards.
struct DriverKeeper {
    // A deque keeps references to existing elements valid when emplace_back adds more. Each driver
    // holds on to its MemorySettingsStore, and panel() keeps references to both.
    std::deque<MemorySettingsStore> settings;
    std::deque<LocalizedUpdateDriver> drivers;
};
// A function-local static, created on first use and kept until the program ends. Nothing is ever
// removed, so each panel built adds one store and one driver.
DriverKeeper& keeper() {
    static DriverKeeper kept;
    return kept;
}

using Request = std::function<void(LocalizedUpdateDriver&)>;

// Wraps a Request into a build function. Each call makes a new settings store and driver, applies
// the request, and hands out the panel that results.
std::function<std::unique_ptr<QWidget>(ScreenContext&)> panel(Request request) {
    return [request](ScreenContext& context) -> std::unique_ptr<QWidget> {
        MemorySettingsStore& settings = keeper().settings.emplace_back();
        // The store carries the interface language of the context, so the driver's texts follow
        // the language the tool asks for.
        settings.set("interfaceLanguage", context.language.toStdString());
        // The driver is given the strings "1.4" and "27", which differ from those in offered()
        // ("1.5", build "30"). The URL callback does nothing.
        LocalizedUpdateDriver& driver = keeper().drivers.emplace_back(
            settings, QStringLiteral("1.4"), QStringLiteral("27"), [](const QUrl&) {});
        request(driver);
        UpdatePanel* shown = driver.panel();
        // The panel is hidden before it is handed over, so each screen receives it hidden.
        shown->hide();
        // The tool owns the panel from here; the driver only forgets it.
        return std::unique_ptr<QWidget>(shown);
    };
}

// critical and informationOnly are the only fields that vary. The release notes hold HTML with one
// German and one English line.
UpdateItem offered(bool critical, bool informationOnly) {
    UpdateItem item;
    item.version = QStringLiteral("1.5");
    item.build = QStringLiteral("30");
    item.critical = critical;
    item.informationOnly = informationOnly;
    item.releaseNotesHtml =
        QStringLiteral("<h3>Loomia 1.5</h3><ul><li>Schnelleres Entpacken großer 7Z-Archive</li>"
                       "<li>Faster extraction of large 7Z archives</li></ul>");
    return item;
}

// Builds an error with code 0 whose info holds the given value under
// UpdateError::noUpdateReasonKey. The screens below use the values 1, 2, 3 and 0.
UpdateError reason(int value) {
    return UpdateError{
        QStringLiteral("Loomia.Updater"), 0, {{QString::fromLatin1(UpdateError::noUpdateReasonKey), value}}};
}

// Builds an error with only a domain and a code, and empty info.
UpdateError failure(const char* domain, int code) {
    return UpdateError{QString::fromLatin1(domain), code, {}};
}

// Pushes straight into ScreenRegistry::all() rather than through a ScreenRegistration, so screens
// can be added from a loop-free list of calls inside one function.
void add(const char* name, const char* description, Request request) {
    ScreenRegistry::all().push_back(Screen{.name = QString::fromLatin1(name),
                                           .description = QString::fromLatin1(description),
                                           .build = panel(request)});
}

// An immediately invoked lambda initialises this namespace-scope bool, so every add call runs
// during static initialization. The value true is not read anywhere in this file.
const bool registered = [] {
    add("update-permission", "update window: may checks run automatically?",
        [](auto& d) { d.showPermissionRequest([](PermissionResponse) {}); });
    add("update-checking", "update window: a check the user started",
        [](auto& d) { d.showUserInitiatedCheck([] {}); });
    add("update-found", "update window: an update with release notes",
        [](auto& d) { d.showUpdateFound(offered(false, false), {}, [](UpdateChoice) {}); });
    add("update-found-critical", "update window: a critical update (no skip)",
        [](auto& d) { d.showUpdateFound(offered(true, false), {}, [](UpdateChoice) {}); });
    add("update-found-info", "update window: an information-only update",
        [](auto& d) { d.showUpdateFound(offered(false, true), {}, [](UpdateChoice) {}); });
    // The replacement version has 64 characters and no spaces.
    add("update-found-long-version", "update window: a version of 64 characters without spaces", [](auto& d) {
        UpdateItem item = offered(false, false);
        item.version = QStringLiteral("1.5.0-beta.20250101+build.x86-64.glibc-2.36.abcdefghijklmnopqrst");
        d.showUpdateFound(item, {}, [](UpdateChoice) {});
    });
    // The calls go in order: start, then expected length 1000, then 400 bytes received. 400 / 1000
    // gives the 40 %.
    add("update-downloading", "update window: download at 40 %", [](auto& d) {
        d.showDownloadStarted([] {});
        d.showDownloadExpectedLength(1000);
        d.showDownloadReceivedData(400);
    });
    add("update-preparing", "update window: verifying and unpacking at 70 %", [](auto& d) {
        d.showExtractionStarted();
        d.showExtractionProgress(0.7);
    });
    add("update-ready", "update window: ready to install",
        [](auto& d) { d.showReadyToInstall([](UpdateChoice) {}); });
    add("update-installing", "update window: waiting for Loomia to quit",
        [](auto& d) { d.showInstalling(false, [] {}); });
    add("update-none-1", "update window: up to date",
        [](auto& d) { d.showUpdateNotFound(reason(1), [] {}); });
    add("update-none-2", "update window: newer than offered",
        [](auto& d) { d.showUpdateNotFound(reason(2), [] {}); });
    add("update-none-3", "update window: nothing fits this computer",
        [](auto& d) { d.showUpdateNotFound(reason(3), [] {}); });
    add("update-none-0", "update window: nothing offered",
        [](auto& d) { d.showUpdateNotFound(reason(0), [] {}); });
    add("update-error-busy", "update window: a job is running",
        [](auto& d) { d.showUpdaterError(failure("Vantly.Update", 1), [] {}); });
    add("update-error-signature", "update window: signature wrong",
        [](auto& d) { d.showUpdaterError(failure("Loomia.Updater", 3001), [] {}); });
    add("update-error-folder", "update window: install folder not writable",
        [](auto& d) { d.showUpdaterError(failure("Loomia.Updater", 1003), [] {}); });
    add("update-error-shared", "update window: other users can change the install's folder",
        [](auto& d) { d.showUpdaterError(failure("Loomia.Updater", 1004), [] {}); });
    add("update-error-space", "update window: not enough free space",
        [](auto& d) { d.showUpdaterError(failure("Loomia.Updater", 2003), [] {}); });
    add("update-error-other", "update window: feed failed",
        [](auto& d) { d.showUpdaterError(failure("Loomia.Updater", 2001), [] {}); });
    return true;
}();

} // namespace

} // namespace loomia::screens
