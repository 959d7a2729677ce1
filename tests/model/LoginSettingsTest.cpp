/*
 * Tests LoginSettings against two back ends. One is a FakeService whose status, register and
 * unregister callbacks each test sets, and which records every call. The other is the desktop
 * autostart entry written under XDG_CONFIG_HOME through FakeDesktopServices. LoginSettings reads
 * the status once when built and again after each switch. A switch that throws leaves a fixed
 * notice, and property names go to observers before they are stored. The AutostartEntry tests
 * cover the entry's location, its Exec quoting and how Hidden is read, followed by checks of the
 * background argument and the AppActivity probe.
 */
#include "model/LoginSettings.h"
#include "model/AppActivity.h"
#include "model/ArchiveLaunchPolicy.h"

#include "support/ModelHarness.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unistd.h>

using loomia::AutostartEntry;
using loomia::LoginItemStatus;
using loomia::LoginSettings;
using loomia::test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// A login-item service whose answers the test sets.
struct FakeService {
    LoginItemStatus status = LoginItemStatus::notRegistered;
    // The status the service reports after a successful switch.
    std::optional<LoginItemStatus> afterRegister{};
    // When set, register and unregister record their call and then throw, so the status stays
    // unchanged.
    bool failing = false;
    std::vector<std::string> calls{};

    LoginSettings make() {
        // The comma operator records the "status" call before returning the current status.
        return LoginSettings([this] { return calls.emplace_back("status"), status; },
                             [this] { change("register", afterRegister.value_or(LoginItemStatus::enabled)); },
                             [this] { change("unregister", LoginItemStatus::notRegistered); });
    }
    void change(const char* call, LoginItemStatus next) {
        calls.emplace_back(call);
        if (failing) {
            throw std::runtime_error("refused");
        }
        status = next;
    }
};

} // namespace

TEST(LoginSettings, StateFollowsTheServiceStatus) {
    struct Case {
        LoginItemStatus status;
        bool enabled;
        bool needsApproval;
    };
    // requiresApproval counts as enabled and also needs approval; notFound counts as off, like
    // notRegistered.
    for (const Case& c :
         {Case{LoginItemStatus::notRegistered, false, false}, Case{LoginItemStatus::notFound, false, false},
          Case{LoginItemStatus::enabled, true, false}, Case{LoginItemStatus::requiresApproval, true, true}}) {
        FakeService service{.status = c.status};
        LoginSettings login = service.make();
        EXPECT_EQ(login.enabled(), c.enabled);
        EXPECT_EQ(login.needsApproval(), c.needsApproval);
        EXPECT_EQ(login.notice(), "");
        // Three getters are read but the service is asked only once, so the state is held from
        // construction.
        EXPECT_EQ(service.calls, std::vector<std::string>{"status"});
    }
}

TEST(LoginSettings, FailedSwitchStaysOffWithTheNotice) {
    FakeService service{.failing = true};
    LoginSettings login = service.make();
    login.setEnabled(true);
    EXPECT_FALSE(login.enabled());
    EXPECT_EQ(login.notice(),
              "Der Anmeldestart konnte nicht geändert werden. Bitte unter Anmeldeobjekte prüfen.");
    // After the refused register the status is read again, so the shown state comes from the
    // service, not from the request.
    EXPECT_EQ(service.calls, (std::vector<std::string>{"status", "register", "status"}));

    // A later successful switch clears the notice left by the failed one.
    service.failing = false;
    login.setEnabled(false);
    EXPECT_EQ(login.notice(), "");
    EXPECT_FALSE(login.enabled());
    // Index 3 follows "status", "register" and "status" from the first switch.
    EXPECT_EQ(service.calls.at(3), "unregister");
}

TEST(LoginSettings, ShowsWhatTheServiceReportsAfterASwitch) {
    // The state shown after switching on is whatever the service reports next, here enabled but
    // still awaiting approval.
    FakeService service{.afterRegister = LoginItemStatus::requiresApproval};
    LoginSettings login = service.make();
    login.setEnabled(true);
    EXPECT_TRUE(login.enabled());
    EXPECT_TRUE(login.needsApproval());
}

TEST(LoginSettings, ObserversHearOfEveryChangeBeforeItIsStored) {
    FakeService service;
    LoginSettings login = service.make();
    std::vector<std::string> heard;
    login.observers().observe([&](std::string_view property) {
        // Announced before the store: the old state is still visible.
        if (property == "enabled") {
            EXPECT_FALSE(login.enabled());
        }
        heard.emplace_back(property);
    });
    login.setEnabled(true);
    EXPECT_TRUE(login.enabled());
    // Also the properties whose value stays the same are announced.
    EXPECT_EQ(heard, (std::vector<std::string>{"notice", "needsApproval", "enabled"}));
}

TEST(AutostartEntry, LoginSettingsCreateAndRemoveTheEntry) {
    loomia::test::TempDir config;
    // ScopedEnv points the autostart folder into the temporary directory for this test only.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    const fs::path file = config / "autostart" / "app.vantly.loomia.desktop";

    loomia::test::FakeDesktopServices desktop;
    LoginSettings login(desktop);
    EXPECT_FALSE(login.enabled());
    login.setEnabled(true);
    EXPECT_EQ(login.notice(), "");
    EXPECT_TRUE(login.enabled());
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string text = loomia::test::readFile(file);
    EXPECT_NE(text.find("\nExec=" + AutostartEntry::currentExecutable().string() + " --background\n"),
              std::string::npos)
        << text;
    // Written through a temporary file that is renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "autostart"), fs::directory_iterator()), 1);

    login.setEnabled(false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(login.enabled());
    // Switching off when no entry exists must not count as a failure, so the notice stays empty.
    login.setEnabled(false);
    EXPECT_EQ(login.notice(), "");
}

// "Open login items" shows the autostart folder in the file manager, made
// first when the user never had one, and also after a failed switch left
// the entry's place taken.
TEST(AutostartEntry, LoginItemsOpenTheAutostartFolder) {
    loomia::test::TempDir config;
    // The nested folder does not exist yet, so opening login items must create the whole path
    // first.
    ScopedEnv xdg("XDG_CONFIG_HOME", (config / "nested").string());
    loomia::test::FakeDesktopServices desktop;
    LoginSettings login(desktop);
    ASSERT_FALSE(fs::exists(config / "nested"));
    login.openSystemSettings();
    EXPECT_TRUE(fs::is_directory(config / "nested" / "autostart"));
    EXPECT_EQ(desktop.openedFolders, (std::vector<fs::path>{config / "nested" / "autostart"}));

    // The entry's name taken by a folder: switching on fails, the folder opens.
    fs::create_directories(config / "nested" / "autostart" / "app.vantly.loomia.desktop" / "inside");
    EXPECT_FALSE(login.enabled()); // a folder is no entry the desktop starts
    login.setEnabled(true);
    EXPECT_EQ(login.notice(), LoginSettings::failureNotice);
    EXPECT_FALSE(login.enabled());
    login.openSystemSettings();
    // The second open is recorded too, even though the failed switch left a folder in the entry's
    // place.
    EXPECT_EQ(desktop.openedFolders.size(), 2u);
}

// Hidden is read with spaces around the equals sign, and only within the Desktop Entry group.
TEST(AutostartEntry, HiddenEntryCountsAsOff) {
    loomia::test::TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    AutostartEntry entry("app.vantly.loomia", "Loomia");
    loomia::test::writeFile(entry.location(), "[Desktop Entry]\nType=Application\nHidden = true\n");
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    loomia::test::writeFile(entry.location(), "[Desktop Entry]\nHidden=false\n[Other]\nHidden=true\n");
    EXPECT_EQ(entry.status(), LoginItemStatus::enabled);
}

TEST(AutostartEntry, LocationFallsBackToHomeConfig) {
    loomia::test::TempDir home;
    ScopedEnv homeEnv("HOME", home.path().string());
    // A relative XDG_CONFIG_HOME is ignored, so the location falls back to HOME/.config as the XDG
    // rules say.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartEntry("app.vantly.loomia", "Loomia").location(),
              home / ".config" / "autostart" / "app.vantly.loomia.desktop");
}

TEST(AutostartEntry, ExecQuotesTheProgramPath) {
    const AutostartEntry entry("app.vantly.loomia", "Loomia");
    // A path without spaces or special characters goes into Exec without quotes.
    EXPECT_NE(entry.contents("/usr/bin/loomia").find("\nExec=/usr/bin/loomia --background\n"),
              std::string::npos);
    // Quoted for the space, \" for the quote and its backslash escaped again
    // as a string value, %% for a literal percent sign.
    EXPECT_NE(entry.contents("/opt/My Apps/a\"b%/loomia")
                  .find("\nExec=\"/opt/My Apps/a\\\\\"b%%/loomia\" --background\n"),
              std::string::npos)
        << entry.contents("/opt/My Apps/a\"b%/loomia");
}

TEST(AutostartEntry, FailedWriteLeavesLaunchAtLoginOff) {
    if (loomia::test::rerunAsUnprivilegedUser()) {
        return; // root may read and write anything
    }
    loomia::test::TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    fs::create_directory(config / "autostart");
    // Leaving the folder read-only for its owner makes the entry's write fail.
    fs::permissions(config / "autostart", fs::perms::owner_read | fs::perms::owner_exec);
    loomia::test::FakeDesktopServices desktop;
    LoginSettings login(desktop);
    login.setEnabled(true);
    EXPECT_FALSE(login.enabled());
    EXPECT_FALSE(login.notice().empty());
}

TEST(ArchiveLaunchPolicy, OnlyTheExactBackgroundArgumentCounts) {
    using loomia::ArchiveLaunchPolicy;
    struct Case {
        std::vector<std::string> arguments;
        bool background;
    };
    // Only an exact "--background" counts, at any position, even first. Changed case, an "=value"
    // or a leading space do not.
    for (const Case& c :
         {Case{{"/usr/bin/loomia", "--background"}, true}, Case{{"--background"}, true},
          Case{{"/usr/bin/loomia"}, false}, Case{{}, false}, Case{{"loomia", "--Background"}, false},
          Case{{"loomia", "--background=1"}, false}, Case{{"loomia", " --background"}, false}}) {
        EXPECT_EQ(ArchiveLaunchPolicy::isBackgroundLaunch(c.arguments), c.background);
        // The pointers borrow the strings of c.arguments, which stay alive for this iteration;
        // both overloads must agree.
        std::vector<const char*> argv;
        for (const auto& argument : c.arguments) {
            argv.push_back(argument.c_str());
        }
        EXPECT_EQ(ArchiveLaunchPolicy::isBackgroundLaunch(static_cast<int>(argv.size()), argv.data()),
                  c.background);
    }
}

TEST(AppActivity, AnswersFalseUntilSetThenFollowsTheProbe) {
    using loomia::AppActivity;
    EXPECT_FALSE(AppActivity::busy());
    bool running = true;
    AppActivity::setBusy([&] { return running; });
    EXPECT_TRUE(AppActivity::busy());
    running = false;
    EXPECT_FALSE(AppActivity::busy());
    // An empty function resets the probe, so busy() answers false again and later tests see the
    // default.
    AppActivity::setBusy({});
    EXPECT_FALSE(AppActivity::busy());
}
