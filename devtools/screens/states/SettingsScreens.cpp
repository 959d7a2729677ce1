// The settings page and the orange choice control.
#include "ScreenRegistry.h"
#include "model/LoginSettings.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/picker/OrangeMenuPicker.h"
#include "ui/settings/MenuBarSettingsView.h"

#include <stdexcept>

namespace loomia::screens {

namespace {

// Returns the English text only when context.language is exactly "en", and German text for any
// other value.
QString say(const ScreenContext& context, const char* german, const char* english) {
    return context.language == "en" ? QString::fromUtf8(english) : QString::fromUtf8(german);
}

// Login settings over a service that keeps its state in memory; `fails`
// makes every switch throw.
std::shared_ptr<LoginSettings> memoryLogin(bool enabled, bool fails) {
    // The status is shared by the getter and both actions, so a successful switch changes what the
    // getter reports next. It starts as enabled or notRegistered.
    auto status = std::make_shared<LoginItemStatus>(enabled ? LoginItemStatus::enabled
                                                            : LoginItemStatus::notRegistered);
    // change(to) makes an action that sets the shared status to `to`. When fails is true, the
    // throw comes before the assignment, so the status keeps its old value.
    auto change = [status, fails](LoginItemStatus to) {
        return [status, fails, to] {
            if (fails) {
                throw std::runtime_error("refused");
            }
            *status = to;
        };
    };
    // The first action moves the status to enabled and the second to notRegistered.
    return std::make_shared<LoginSettings>([status] { return *status; }, change(LoginItemStatus::enabled),
                                           change(LoginItemStatus::notRegistered));
}

std::unique_ptr<QWidget> settings(ScreenContext& context, std::shared_ptr<LoginSettings> login, bool tray) {
    // The tray answer is captured by value, so it stays fixed for the life of the view.
    auto view =
        std::make_unique<MenuBarSettingsView>(context.model, std::move(login), [tray] { return tray; });
    view->resize(560, 640);
    return view;
}

std::unique_ptr<QWidget> pickers(ScreenContext& context) {
    auto view = std::make_unique<WorkCard>();
    view->setFixedWidth(420);
    auto* box = column(view.get(), 14, QMargins(16, 16, 16, 16));
    using Picker = OrangeMenuPicker<int>;
    const std::vector<Picker::Option> levels{{1, say(context, "Schnell", "Fast")},
                                             {3, say(context, "Normal", "Normal")},
                                             {5, say(context, "Maximal", "Maximum")}};
    // The getter always returns `value` and the setter discards its input, so choosing an option
    // in the gallery never changes the selection shown.
    const auto fixed = [](int value) {
        return Picker::Selection{[value] { return value; }, [](const int&) {}};
    };
    box->addWidget(new Picker(say(context, "Komprimierung", "Compression"), fixed(3), levels));
    box->addWidget(
        new Picker(say(context, "Archivformat", "Archive format"), fixed(0),
                   {{0, QStringLiteral("RAR")}, {1, QStringLiteral("ZIP")}, {2, QStringLiteral("7Z")}}));
    box->addWidget(new Picker(
        say(context, "Volumengröße", "Volume size"), fixed(1),
        {{0, say(context, "Nicht teilen", "Do not split")}, {1, say(context, "Eigene Größe", "Custom size")}},
        true, 150));
    auto* disabled = new Picker(say(context, "Deaktiviert", "Disabled"), fixed(5), levels);
    disabled->setEnabled(false);
    box->addWidget(disabled);
    // A label longer than the room it gets is clipped before the chevrons.
    auto* clipped = new Picker(say(context, "Abgeschnitten", "Clipped"), fixed(0),
                               {{0, say(context, "Ein sehr langer Eintrag, der nicht passt",
                                        "A very long item that does not fit")}});
    // The control gets both a maximum and a fixed width of 150, so the long item cannot widen it
    // and has to be clipped.
    clipped->control()->setMaximumWidth(150);
    clipped->control()->setFixedWidth(150);
    box->addWidget(clipped);
    box->addWidget(new Picker(say(context, "Ohne Titel", "No title"), fixed(3), levels, false));
    view->adjustSize();
    return view;
}

// One array holds four registrations. Each build lambda sets showMenuBar itself before building,
// so screens rendered one after another do not depend on each other's model state.
const ScreenRegistration registrations[]{
    ScreenRegistration{Screen{
        .name = QStringLiteral("picker"),
        .description =
            QStringLiteral("orange pickers: plain, minimum width, disabled, clipped, without title"),
        .build = pickers,
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("settings"),
        .description = QStringLiteral("settings page: tray icon on, launch at login on"),
        .build =
            [](ScreenContext& c) {
                c.model->showMenuBar.set(true);
                return settings(c, memoryLogin(true, false), true);
            },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("settings-login-failed"),
        .description = QStringLiteral("settings page: switching launch at login on failed"),
        .build =
            [](ScreenContext& c) {
                // The service starts as not registered and every switch throws. setEnabled(true)
                // is called before the page is built, so the page is created after an enable
                // attempt whose action threw "refused".
                c.model->showMenuBar.set(false);
                auto login = memoryLogin(false, true);
                login->setEnabled(true);
                return settings(c, login, true);
            },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("settings-no-tray"),
        .description = QStringLiteral("settings page on a desktop without a system tray"),
        .build =
            [](ScreenContext& c) {
                c.model->showMenuBar.set(true);
                return settings(c, memoryLogin(false, false), false);
            },
    }},
};

} // namespace

} // namespace loomia::screens
