#include "ui/updates/LocalizedUpdateDriver.h"

#include "model/OrbProduct.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "updates/InstalledRelease.h"
#include "updates/UpdateText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringDecoder>
#include <QTextDocument>

namespace loomia {

using updates::UpdateChoice;

namespace {

QString shortText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

LocalizedUpdateDriver::LocalizedUpdateDriver(SettingsStore& settings, std::optional<QString> version,
                                             std::optional<QString> build, UrlOpener openUrl)
    : settings_(settings),
      productName_(QString::fromUtf8(OrbProduct::name.data(), qsizetype(OrbProduct::name.size()))),
      installedVersion_(version ? *version : installedVersion()),
      installedBuild_(build ? *build : installedBuild()),
      openUrl_(openUrl ? std::move(openUrl)
                       : UrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })) {}

LocalizedUpdateDriver::~LocalizedUpdateDriver() {
    dismiss();
}

QString LocalizedUpdateDriver::text(const QString& german, const QString& english) const {
    return updateText(settings_, german, english);
}

QString LocalizedUpdateDriver::installedDescription() const {
    return productName_ + QLatin1Char(' ') + installedVersion_ + QStringLiteral(" (Build ") +
           installedBuild_ + QLatin1Char(')');
}

void LocalizedUpdateDriver::present(const QString& heading, const QString& message,
                                    std::vector<Button> buttons, Action onClose, bool progressing,
                                    bool releaseNotes) {
    dismiss();
    UpdatePanel::Content content{.title = productName_,
                                 .heading = heading,
                                 .message = message,
                                 .buttons = {},
                                 .progressing = progressing,
                                 .releaseNotes = releaseNotes};
    for (Button& button : buttons) {
        content.buttons.push_back(button.title);
        actions_.push_back(std::move(button.action));
    }
    closeAction_ = std::move(onClose);
    panel_ = new UpdatePanel(content);
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->chosen = [this](int index) { choose(index); };
    panel_->closeRequested = [this] { closeRequested(); };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        panel_->move(screen->availableGeometry().center() - panel_->rect().center());
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void LocalizedUpdateDriver::dismiss() {
    if (panel_) {
        UpdatePanel* gone = panel_;
        panel_ = nullptr;
        gone->chosen = nullptr;
        gone->closeRequested = nullptr;
        gone->hide();
        gone->deleteLater();
    }
    actions_.clear();
    closeAction_ = nullptr;
}

void LocalizedUpdateDriver::choose(int index) {
    if (index < 0 || index >= int(actions_.size())) {
        return;
    }
    Action action = actions_[std::size_t(index)];
    dismiss();
    if (action) {
        action();
    }
}

void LocalizedUpdateDriver::closeRequested() {
    Action action = closeAction_;
    dismiss();
    if (action) {
        action();
    }
}

void LocalizedUpdateDriver::updateDownloadProgress() {
    const std::optional<double> fraction = download_.fraction();
    if (!fraction || !panel_ || !panel_->progress()) {
        return;
    }
    panel_->progress()->setFraction(*fraction);
}

void LocalizedUpdateDriver::offer(const QString& version, bool informationOnly, const QUrl& infoUrl,
                                  bool critical, std::function<void(UpdateChoice)> reply) {
    std::vector<Button> buttons;
    if (informationOnly) {
        buttons.push_back(
            {text(shortText("Weitere Informationen"), shortText("More information")), [this, infoUrl, reply] {
                 if (infoUrl.isValid() && !infoUrl.isEmpty()) {
                     openUrl_(infoUrl);
                 }
                 reply(UpdateChoice::dismiss);
             }});
    } else {
        buttons.push_back({text(shortText("Installieren"), shortText("Install")),
                           [reply] { reply(UpdateChoice::install); }});
    }
    buttons.push_back({text(shortText("Später erinnern"), shortText("Remind me later")),
                       [reply] { reply(UpdateChoice::dismiss); }});
    if (!critical) {
        buttons.push_back({text(shortText("Version überspringen"), shortText("Skip version")),
                           [reply] { reply(UpdateChoice::skip); }});
    }
    present(
        text(shortText("Ein Update ist verfügbar"), shortText("An update is available")),
        productName_ + QStringLiteral(" · Version ") + version, std::move(buttons),
        [reply] { reply(UpdateChoice::dismiss); }, false, true);
}

void LocalizedUpdateDriver::showPermissionRequest(std::function<void(updates::PermissionResponse)> reply) {
    const auto answer = [reply](bool automatic) {
        return [reply, automatic] { reply(updates::PermissionResponse{automatic, false}); };
    };
    present(
        text(shortText("Automatisch nach Updates suchen?"), shortText("Check for updates automatically?")),
        text(shortText("Du entscheidest weiterhin, wann ein Update installiert wird."),
             shortText("You still choose when to install an update.")),
        {{text(shortText("Erlauben"), shortText("Allow")), answer(true)},
         {text(shortText("Nicht jetzt"), shortText("Not now")), answer(false)}},
        answer(false));
}

void LocalizedUpdateDriver::showUserInitiatedCheck(Callback cancel) {
    present(text(shortText("Updates werden gesucht …"), shortText("Checking for updates…")), productName_,
            {{text(shortText("Abbrechen"), shortText("Cancel")), cancel}}, cancel, true);
}

void LocalizedUpdateDriver::showUpdateFound(const updates::UpdateItem& item, updates::UpdateFoundState,
                                            std::function<void(UpdateChoice)> reply) {
    offer(item.version, item.informationOnly, item.informationUrl, item.critical, std::move(reply));
    if (!item.releaseNotesHtml.isEmpty() && panel_ && panel_->notes()) {
        panel_->notes()->setHtml(item.releaseNotesHtml);
    }
}

void LocalizedUpdateDriver::showReleaseNotes(const updates::ReleaseNotes& notes) {
    if (!panel_ || !panel_->notes()) {
        return;
    }
    const QString mime = notes.mimeType.isEmpty() ? QStringLiteral("text/html") : notes.mimeType;
    const QString encoding = notes.textEncoding.isEmpty() ? QStringLiteral("utf-8") : notes.textEncoding;
    QStringDecoder decoder(encoding.toLatin1().constData());
    const QString decoded = decoder.isValid() ? decoder.decode(notes.data) : QString::fromUtf8(notes.data);
    panel_->notes()->document()->setBaseUrl(notes.url);
    if (mime.startsWith(QStringLiteral("text/html"))) {
        panel_->notes()->setHtml(decoded);
    } else {
        panel_->notes()->setPlainText(decoded);
    }
}

void LocalizedUpdateDriver::showReleaseNotesFailed(const updates::UpdateError&) {
    if (panel_ && panel_->notes()) {
        panel_->notes()->setHtml(QStringLiteral("<p>") +
                                 text(shortText("Die Versionshinweise konnten nicht geladen werden."),
                                      shortText("The release notes could not be loaded.")) +
                                 QStringLiteral("</p>"));
    }
}

void LocalizedUpdateDriver::showUpdateNotFound(const updates::UpdateError& error, Callback acknowledge) {
    const QVariant entry = error.userInfo.value(QString::fromLatin1(updates::UpdateError::noUpdateReasonKey));
    bool isNumber = false;
    const int reason = entry.isValid() ? entry.toInt(&isNumber) : 0;
    const int shown = isNumber ? reason : 0;
    QString heading;
    QString lead = text(shortText("Du verwendest"), shortText("You’re using"));
    QString tail;
    if (shown == 1) {
        heading = text(shortText("Alles aktuell!"), shortText("You’re up to date!"));
        lead = text(shortText("Die aktuelle Version ist"), shortText("The current version is"));
        tail = text(shortText("Du verwendest sie bereits – ein Update ist nicht nötig."),
                    shortText("You’re already using it, so there’s nothing to update."));
    } else if (shown == 2) {
        heading = text(shortText("Alles aktuell!"), shortText("You’re up to date!"));
        tail = text(
            shortText(
                "Deine Version ist bereits neuer als die aktuell angebotene. Ein Update ist nicht nötig."),
            shortText("Your version is already newer than the one currently offered. There’s nothing to "
                      "update."));
    } else if (shown >= 3) {
        heading = text(shortText("Kein kompatibles Update"), shortText("No compatible update"));
        tail = text(
            shortText("Die angebotene Version passt leider nicht zu diesem Computer oder seinem System."),
            shortText("Unfortunately, the available update isn’t compatible with this computer or its "
                      "system."));
    } else {
        heading = text(shortText("Kein neues Update"), shortText("No new update"));
        tail = text(shortText("Zurzeit ist kein neueres Update für deinen Computer verfügbar."),
                    shortText("There’s currently no newer update available for your computer."));
    }
    present(heading, lead + QLatin1Char(' ') + installedDescription() + QStringLiteral(". ") + tail,
            {{QStringLiteral("OK"), acknowledge}}, acknowledge);
}

QString LocalizedUpdateDriver::errorMessage(const updates::UpdateError& error) const {
    if (error.domain == QLatin1String("Vantly.Update")) {
        return text(
            shortText("Bitte den laufenden Vorgang abschließen und danach erneut nach Updates suchen."),
            shortText("Please finish the current operation, then check for updates again."));
    }
    if (error.code == 3001 || error.code == 3002) {
        return text(
            shortText("Das Update konnte nicht sicher geprüft werden und wurde nicht installiert. Bitte "
                      "später erneut versuchen."),
            shortText("The update could not be securely verified and was not installed. Please try again "
                      "later."));
    }
    if (error.code == 1003) {
        return text(
            shortText("Bitte die App vollständig beenden, ihren Installationsordner beschreibbar machen und "
                      "sie danach erneut starten."),
            shortText("Please quit the app, make its install folder writable, then launch it again."));
    }
    return text(shortText("Das Update konnte nicht abgeschlossen werden. Bitte Internetverbindung und "
                          "Installationsordner prüfen und erneut versuchen."),
                shortText("The update could not be completed. Please check your connection and the install "
                          "folder, then try again."));
}

void LocalizedUpdateDriver::showUpdaterError(const updates::UpdateError& error, Callback acknowledge) {
    present(text(shortText("Aktualisierung nicht möglich"), shortText("Unable to update")),
            errorMessage(error), {{QStringLiteral("OK"), acknowledge}}, acknowledge);
}

void LocalizedUpdateDriver::showDownloadStarted(Callback cancel) {
    download_.restart();
    present(text(shortText("Update wird geladen …"), shortText("Downloading update…")), productName_,
            {{text(shortText("Abbrechen"), shortText("Cancel")), cancel}}, cancel, true);
}

void LocalizedUpdateDriver::showDownloadExpectedLength(std::uint64_t bytes) {
    download_.expected = bytes;
    updateDownloadProgress();
}

void LocalizedUpdateDriver::showDownloadReceivedData(std::uint64_t bytes) {
    download_.received += bytes;
    updateDownloadProgress();
}

void LocalizedUpdateDriver::showExtractionStarted() {
    present(text(shortText("Update wird vorbereitet …"), shortText("Preparing update…")),
            text(shortText("Die heruntergeladene Datei wird geprüft und entpackt."),
                 shortText("The downloaded file is being verified and extracted.")),
            {}, {}, true);
}

void LocalizedUpdateDriver::showExtractionProgress(double fraction) {
    if (panel_ && panel_->progress()) {
        panel_->progress()->setFraction(updates::clampedFraction(fraction));
    }
}

void LocalizedUpdateDriver::showReadyToInstall(std::function<void(UpdateChoice)> reply) {
    const auto answer = [reply](UpdateChoice choice) { return [reply, choice] { reply(choice); }; };
    present(
        text(shortText("Bereit zur Installation"), shortText("Ready to install")),
        text(shortText("Die App wird für das Update beendet und danach wieder geöffnet. Deine Einstellungen "
                       "bleiben erhalten."),
             shortText("The app will quit for the update and reopen afterwards. Your settings are kept.")),
        {{text(shortText("Installieren und neu starten"), shortText("Install and relaunch")),
          answer(UpdateChoice::install)},
         {text(shortText("Abbrechen"), shortText("Cancel")), answer(UpdateChoice::skip)}},
        answer(UpdateChoice::skip));
}

void LocalizedUpdateDriver::showInstalling(bool applicationTerminated, Callback retryTerminatingApplication) {
    std::vector<Button> buttons;
    if (!applicationTerminated) {
        buttons.push_back({text(shortText("App beenden und fortfahren"), shortText("Quit app and continue")),
                           retryTerminatingApplication});
    }
    present(text(shortText("Update wird installiert …"), shortText("Installing update…")),
            text(shortText("Bitte einen Moment warten."), shortText("Please wait a moment.")),
            std::move(buttons), {}, true);
}

void LocalizedUpdateDriver::showUpdateInstalledAndRelaunched(bool, Callback acknowledge) {
    dismiss();
    acknowledge();
}

void LocalizedUpdateDriver::dismissUpdateInstallation() {
    dismiss();
}

void LocalizedUpdateDriver::showUpdateInFocus() {
    if (panel_) {
        panel_->raise();
        panel_->activateWindow();
    }
}

} // namespace loomia
