/*
 * Shows each step of the update process in one UpdatePanel at a time, with texts from updateText.
 * Most steps go through present(). It first dismisses any panel on screen, then pairs each
 * button's title with its action by index and stores the close action. choose() and
 * closeRequested() copy the matching action, dismiss, and only then run it, so an action may
 * present the next panel. Download callbacks feed download_ and the progress bar, and release
 * notes go into whichever panel is current.
 */
#include "ui/updates/LocalizedUpdateDriver.h"

#include "model/OrbProduct.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "updates/InstalledRelease.h"
#include "updates/UpdateText.h"
#include "updates/framework/UpdateFetch.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringDecoder>
#include <QTextDocument>

namespace loomia {

using updates::UpdateChoice;

// A missing version or build is read from the installed release, and a missing opener falls back
// to the desktop's URL handler.
LocalizedUpdateDriver::LocalizedUpdateDriver(SettingsStore& settings, std::optional<QString> version,
                                             std::optional<QString> build, UrlOpener openUrl)
    : settings_(settings),
      productName_(QString::fromUtf8(OrbProduct::name.data(), qsizetype(OrbProduct::name.size()))),
      installedVersion_(version ? *version : installedVersion()),
      installedBuild_(build ? *build : installedBuild()),
      openUrl_(openUrl ? std::move(openUrl)
                       : UrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })) {}

// Dismissing here clears the panel's callbacks, which capture this, before the panel is deleted
// later.
LocalizedUpdateDriver::~LocalizedUpdateDriver() {
    dismiss();
}

QString LocalizedUpdateDriver::text(std::string_view german) const {
    return updateText(settings_, german);
}

QString LocalizedUpdateDriver::installedDescription() const {
    return productName_ + QLatin1Char(' ') + installedVersion_ + QStringLiteral(" (Build ") +
           installedBuild_ + QLatin1Char(')');
}

void LocalizedUpdateDriver::present(const QString& heading, const QString& message,
                                    std::vector<Button> buttons, Action onClose, bool progressing,
                                    bool releaseNotes) {
    // Dismissing first drops the previous panel's actions, so actions_ lines up with the new
    // buttons from index 0.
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
    // The driver owns the panel's lifetime: closing the window never deletes it, only dismiss()
    // does.
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->chosen = [this](int index) { choose(index); };
    panel_->closeRequested = [this] { closeRequested(); };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the panel on the primary screen's available area; without a screen it stays
        // where Qt places it.
        panel_->move(screen->availableGeometry().center() - panel_->rect().center());
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void LocalizedUpdateDriver::dismiss() {
    if (panel_) {
        UpdatePanel* gone = panel_;
        // Clearing the pointer and callbacks before hide() means nothing signalled while hiding
        // reaches this driver.
        panel_ = nullptr;
        gone->chosen = nullptr;
        gone->closeRequested = nullptr;
        gone->hide();
        // Uses deleteLater rather than delete, because dismiss() also runs from inside the panel's
        // own chosen and closeRequested callbacks.
        gone->deleteLater();
    }
    actions_.clear();
    closeAction_ = nullptr;
}

void LocalizedUpdateDriver::choose(int index) {
    if (index < 0 || index >= int(actions_.size())) {
        return;
    }
    // The action is copied before dismiss() clears actions_; an index outside the buttons does
    // nothing.
    Action action = actions_[std::size_t(index)];
    dismiss();
    if (action) {
        action();
    }
}

void LocalizedUpdateDriver::closeRequested() {
    // Same order as choose(): take the close action, dismiss, then run it; panels shown without
    // one just close.
    Action action = closeAction_;
    dismiss();
    if (action) {
        action();
    }
}

void LocalizedUpdateDriver::updateDownloadProgress() {
    const std::optional<double> fraction = download_.fraction();
    // Nothing is drawn until download_ yields a fraction and the current panel has a progress bar.
    if (!fraction || !panel_ || !panel_->progress()) {
        return;
    }
    panel_->progress()->setFraction(*fraction);
}

void LocalizedUpdateDriver::offer(const QString& version, bool informationOnly, const QUrl& infoUrl,
                                  bool critical, std::function<void(UpdateChoice)> reply) {
    std::vector<Button> buttons;
    if (informationOnly) {
        // The buttons come in this order: Weitere Informationen or Installieren, then Später
        // erinnern, then Version überspringen unless the update is critical.
        buttons.push_back({text("Weitere Informationen"), [this, infoUrl, reply] {
                               // The feed is not signed: only a web page, never a file,
                               // share or script, reaches the desktop's opener.
                               if (updates::isAllowedUpdateUrl(infoUrl)) {
                                   openUrl_(infoUrl);
                               }
                               // The reply is dismiss whether or not the link was opened.
                               reply(UpdateChoice::dismiss);
                           }});
    } else {
        buttons.push_back({text("Installieren"), [reply] { reply(UpdateChoice::install); }});
    }
    buttons.push_back({text("Später erinnern"), [reply] { reply(UpdateChoice::dismiss); }});
    if (!critical) {
        buttons.push_back({text("Version überspringen"), [reply] { reply(UpdateChoice::skip); }});
    }
    // Closing the panel answers dismiss, as Später erinnern does; space for release notes is asked
    // for here and filled by showUpdateFound or showReleaseNotes.
    present(
        text("Ein Update ist verfügbar"), productName_ + QStringLiteral(" · Version ") + version,
        std::move(buttons), [reply] { reply(UpdateChoice::dismiss); }, false, true);
}

void LocalizedUpdateDriver::showPermissionRequest(std::function<void(updates::PermissionResponse)> reply) {
    // Builds a button action that sends the permission answer with its second field false; closing
    // the panel answers as Nicht jetzt does.
    const auto answer = [reply](bool automatic) {
        return [reply, automatic] { reply(updates::PermissionResponse{automatic, false}); };
    };
    present(text("Automatisch nach Updates suchen?"),
            text("Du entscheidest weiterhin, wann ein Update installiert wird."),
            {{text("Erlauben"), answer(true)}, {text("Nicht jetzt"), answer(false)}}, answer(false));
}

void LocalizedUpdateDriver::showUserInitiatedCheck(Callback cancel) {
    // Abbrechen and closing run the same callback, and the panel is shown in its progressing form.
    present(text("Updates werden gesucht …"), productName_, {{text("Abbrechen"), cancel}}, cancel, true);
}

void LocalizedUpdateDriver::showUpdateFound(const updates::UpdateItem& item, updates::UpdateFoundState,
                                            std::function<void(UpdateChoice)> reply) {
    offer(item.version, item.informationOnly, item.informationUrl, item.critical, std::move(reply));
    // Notes are set after offer() because present() has just created the panel that holds them.
    if (!item.releaseNotesHtml.isEmpty() && panel_ && panel_->notes()) {
        panel_->notes()->setHtml(item.releaseNotesHtml);
    }
}

void LocalizedUpdateDriver::showReleaseNotes(const updates::ReleaseNotes& notes) {
    if (!panel_ || !panel_->notes()) {
        return;
    }
    // Missing fields default to HTML in UTF-8, and an encoding name QStringDecoder does not know
    // also falls back to UTF-8.
    const QString mime = notes.mimeType.isEmpty() ? QStringLiteral("text/html") : notes.mimeType;
    const QString encoding = notes.textEncoding.isEmpty() ? QStringLiteral("utf-8") : notes.textEncoding;
    QStringDecoder decoder(encoding.toLatin1().constData());
    const QString decoded = decoder.isValid() ? decoder.decode(notes.data) : QString::fromUtf8(notes.data);
    // The base URL lets relative links and images in the notes resolve against the place they came
    // from.
    panel_->notes()->document()->setBaseUrl(notes.url);
    // startsWith also accepts types with parameters, such as "text/html; charset=utf-8".
    if (mime.startsWith(QStringLiteral("text/html"))) {
        panel_->notes()->setHtml(decoded);
    } else {
        panel_->notes()->setPlainText(decoded);
    }
}

void LocalizedUpdateDriver::showReleaseNotesFailed(const updates::UpdateError&) {
    if (panel_ && panel_->notes()) {
        panel_->notes()->setHtml(QStringLiteral("<p>") +
                                 text("Die Versionshinweise konnten nicht geladen werden.") +
                                 QStringLiteral("</p>"));
    }
}

void LocalizedUpdateDriver::showUpdateNotFound(const updates::UpdateError& error, Callback acknowledge) {
    const QVariant entry = error.userInfo.value(QString::fromLatin1(updates::UpdateError::noUpdateReasonKey));
    bool isNumber = false;
    // A missing or non-numeric reason becomes 0. Then 1 means the installed version is the current
    // one, 2 that it is newer than the one offered, 3 or more that the offer is incompatible, and
    // 0 or a negative value gives the general no-update message.
    const int reason = entry.isValid() ? entry.toInt(&isNumber) : 0;
    const int shown = isNumber ? reason : 0;
    QString heading;
    QString lead = text("Du verwendest");
    QString tail;
    if (shown == 1) {
        heading = text("Alles aktuell!");
        lead = text("Die aktuelle Version ist");
        tail = text("Du verwendest sie bereits – ein Update ist nicht nötig.");
    } else if (shown == 2) {
        heading = text("Alles aktuell!");
        tail =
            text("Deine Version ist bereits neuer als die aktuell angebotene. Ein Update ist nicht nötig.");
    } else if (shown >= 3) {
        heading = text("Kein kompatibles Update");
        tail = text("Die angebotene Version passt leider nicht zu diesem Computer oder seinem System.");
    } else {
        heading = text("Kein neues Update");
        tail = text("Zurzeit ist kein neueres Update für deinen Computer verfügbar.");
    }
    // The message is the lead, then installed name, version and build, a full stop, then the tail:
    // "Du verwendest <name> <version> (Build <build>). Zurzeit ist kein …".
    present(heading, lead + QLatin1Char(' ') + installedDescription() + QStringLiteral(". ") + tail,
            {{QStringLiteral("OK"), acknowledge}}, acknowledge);
}

QString LocalizedUpdateDriver::errorMessage(const updates::UpdateError& error) const {
    // Checks run in order, so this domain wins over any code, and the two numeric checks below
    // match in every domain; only the last two checks also require the updater domain.
    if (error.domain == QLatin1String("Vantly.Update")) {
        return text("Bitte den laufenden Vorgang abschließen und danach erneut nach Updates suchen.");
    }
    if (error.code == 3001 || error.code == 3002) {
        return text("Das Update konnte nicht sicher geprüft werden und wurde nicht installiert. Bitte später "
                    "erneut versuchen.");
    }
    if (error.code == 1003) {
        return text("Bitte die App vollständig beenden, ihren Installationsordner beschreibbar machen und "
                    "sie danach erneut starten.");
    }
    if (error.domain == QLatin1String(updates::UpdateError::updaterDomain) &&
        error.code == updates::UpdateErrorCode::installFolderShared) {
        return text(
            "Updates werden hier nicht installiert, weil auch andere Benutzer den Ordner ändern "
            "können, in dem die App installiert ist. Bitte die App in einen Ordner verschieben, den nur "
            "du ändern kannst.");
    }
    if (error.domain == QLatin1String(updates::UpdateError::updaterDomain) &&
        error.code == updates::UpdateErrorCode::notEnoughSpace) {
        return text("Für das Update ist nicht genug Speicherplatz frei. Bitte Platz schaffen und erneut "
                    "versuchen.");
    }
    // Any other error gets the general advice.
    return text("Das Update konnte nicht abgeschlossen werden. Bitte Internetverbindung und "
                "Installationsordner prüfen und erneut versuchen.");
}

void LocalizedUpdateDriver::showUpdaterError(const updates::UpdateError& error, Callback acknowledge) {
    present(text("Aktualisierung nicht möglich"), errorMessage(error), {{QStringLiteral("OK"), acknowledge}},
            acknowledge);
}

void LocalizedUpdateDriver::showDownloadStarted(Callback cancel) {
    // Counters are reset before the panel appears, so later data callbacks start from zero.
    download_.restart();
    present(text("Update wird geladen …"), productName_, {{text("Abbrechen"), cancel}}, cancel, true);
}

void LocalizedUpdateDriver::showDownloadExpectedLength(std::uint64_t bytes) {
    download_.expected = bytes;
    updateDownloadProgress();
}

void LocalizedUpdateDriver::showDownloadReceivedData(std::uint64_t bytes) {
    // Received bytes add up across calls, while the expected length is replaced, not added.
    download_.received += bytes;
    updateDownloadProgress();
}

void LocalizedUpdateDriver::showExtractionStarted() {
    // No buttons and no close action: closing the panel only dismisses it.
    present(text("Update wird vorbereitet …"), text("Die heruntergeladene Datei wird geprüft und entpackt."),
            {}, {}, true);
}

void LocalizedUpdateDriver::showExtractionProgress(double fraction) {
    if (panel_ && panel_->progress()) {
        panel_->progress()->setFraction(updates::clampedFraction(fraction));
    }
}

void LocalizedUpdateDriver::showReadyToInstall(std::function<void(UpdateChoice)> reply) {
    // Both Abbrechen and closing the panel answer skip, so only the first button installs.
    const auto answer = [reply](UpdateChoice choice) { return [reply, choice] { reply(choice); }; };
    present(text("Bereit zur Installation"),
            text("Die App wird für das Update beendet und danach wieder geöffnet. Deine Einstellungen "
                 "bleiben erhalten."),
            {{text("Installieren und neu starten"), answer(UpdateChoice::install)},
             {text("Abbrechen"), answer(UpdateChoice::skip)}},
            answer(UpdateChoice::skip));
}

void LocalizedUpdateDriver::showInstalling(bool applicationTerminated, Callback retryTerminatingApplication) {
    std::vector<Button> buttons;
    // The retry button appears only while the application is still running; this panel has no
    // close action.
    if (!applicationTerminated) {
        buttons.push_back({text("App beenden und fortfahren"), retryTerminatingApplication});
    }
    present(text("Update wird installiert …"), text("Bitte einen Moment warten."), std::move(buttons), {},
            true);
}

void LocalizedUpdateDriver::showUpdateInstalledAndRelaunched(bool, Callback acknowledge) {
    // No panel is shown; any current one goes away before the acknowledgement runs.
    dismiss();
    acknowledge();
}

void LocalizedUpdateDriver::dismissUpdateInstallation() {
    dismiss();
}

void LocalizedUpdateDriver::showUpdateInFocus() {
    if (panel_) {
        // Clears only the minimised flag, keeping maximised or full-screen states, before raising
        // the panel; without a panel nothing happens.
        panel_->setWindowState(panel_->windowState() & ~Qt::WindowMinimized);
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
    }
}

} // namespace loomia
