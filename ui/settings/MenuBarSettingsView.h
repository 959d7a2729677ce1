#pragma once

#include "ui/binding/ModelBinding.h"

#include <QScrollArea>

#include <functional>
#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;
class GlassSwitch;
class LoginSettings;

// The settings page: one card switches the tray icon (the model's
// showMenuBar), the other launch at login through LoginSettings, with the
// notice and the way to the autostart folder when a switch failed or waits
// for approval.  Switching launch at login on also switches the icon on when
// the registration took.  Where the desktop has no tray, the icon card says
// so under its switch.
//
// Parts are named for tests and tools: the switches carry the accessible
// names "settings.menuBarVisible" and "settings.launchAtLogin"; the texts
// "settings.noTray", "settings.loginNotice"; the button
// "settings.openLoginItems".
class MenuBarSettingsView final : public QScrollArea {
    Q_OBJECT
public:
    // Without `login`: the autostart entry of this application, whose
    // folder the model's file manager shows as the login items.  Without
    // `trayAvailable`: whether the desktop offers a system tray now.
    explicit MenuBarSettingsView(std::shared_ptr<ArchiveModel> model,
                                 std::shared_ptr<LoginSettings> login = nullptr,
                                 std::function<bool()> trayAvailable = nullptr, QWidget* parent = nullptr);

    LoginSettings& login() const { return *login_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildMenuBarCard();
    QWidget* buildLoginCard();
    void refresh();
    void launchAtLoginClicked(bool wanted);
    QString shown(const char* german) const;

    std::shared_ptr<ArchiveModel> model_;
    std::shared_ptr<LoginSettings> login_;
    std::function<bool()> trayAvailable_;
    ModelBinding modelBinding_;
    ModelBinding loginBinding_;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* menuBarHeading_ = nullptr;
    QLabel* menuBarSwitchText_ = nullptr;
    GlassSwitch* menuBarSwitch_ = nullptr;
    QLabel* noTray_ = nullptr;
    QLabel* menuBarText_ = nullptr;
    QLabel* menuBarCaption_ = nullptr;
    QLabel* loginHeading_ = nullptr;
    QLabel* loginSwitchText_ = nullptr;
    GlassSwitch* loginSwitch_ = nullptr;
    QLabel* loginText_ = nullptr;
    QLabel* loginNotice_ = nullptr;
    CompatibleGlassButton* openLoginItems_ = nullptr;
};

} // namespace loomia
