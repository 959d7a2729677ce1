// The update windows: texts, buttons, close actions, bars and notes per request.
#include "ui/updates/LocalizedUpdateDriver.h"

#include "platform/MemorySettingsStore.h"
#include "ui/progress/GlassArchiveProgressStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace loomia;
using namespace loomia::updates;

namespace {

// Replies and callbacks as they arrive.
struct Recorder {
    // Each reply or callback appends one entry in the order it arrives, so a test can compare the
    // whole sequence against an expected QStringList at once.
    QStringList calls;
    // The returned callback records only the given name: callback("ack") adds "ack" each time it
    // fires. The lambda captures this, so the Recorder must outlive any panel that still holds the
    // callback.
    UpdateDriver::Callback callback(const QString& name) {
        return [this, name] { calls << name; };
    }
    // Records the choice as its integer value, so "choice 1" and "choice 2" in the tables are
    // numeric UpdateChoice values as passed by the driver.
    std::function<void(UpdateChoice)> choice() {
        return [this](UpdateChoice c) { calls << QStringLiteral("choice %1").arg(int(c)); };
    }
    std::function<void(PermissionResponse)> permission() {
        // Booleans passed to arg() print as 1 or 0, so allowing automatic checks without sending
        // the profile records "permission 1 0".
        return [this](PermissionResponse r) {
            calls << QStringLiteral("permission %1 %2").arg(r.automaticChecks).arg(r.sendSystemProfile);
        };
    }
};

using Request = std::function<void(LocalizedUpdateDriver&, Recorder&)>;

// Builds an offer at version 1.5 with an https information address. The two flags select the
// normal, critical or information-only variant that the "found" rows and the later tests use.
UpdateItem item(bool critical, bool informationOnly) {
    UpdateItem offered;
    offered.version = QStringLiteral("1.5");
    offered.critical = critical;
    offered.informationOnly = informationOnly;
    offered.informationUrl = QUrl(QStringLiteral("https://example.org/info"));
    return offered;
}

UpdateError noUpdate(QVariant reason) {
    // Starts from code 0 with an empty userInfo and stores the reason under the no-update key only
    // when it is valid. noUpdate({}) therefore gives an error with no reason at all, a different
    // case from a text reason or an unlisted number.
    UpdateError error{QStringLiteral("Loomia.Updater"), 0, {}};
    if (reason.isValid()) {
        error.userInfo.insert(QString::fromLatin1(UpdateError::noUpdateReasonKey), reason);
    }
    return error;
}

// Collects the button texts in panel order, so a comparison with the table checks the labels and
// their order, including which button comes first.
QStringList titles(const UpdatePanel& panel) {
    QStringList shown;
    for (const QPushButton* button : panel.buttons()) {
        shown << button->text();
    }
    return shown;
}

} // namespace

class UpdateDriverTest : public QObject {
    Q_OBJECT

private:
    // The driver reads the interface language from this store. driver() writes the language before
    // building each driver, and one test changes it while a panel is open.
    MemorySettingsStore settings_;
    // Each call to driver() replaces the previous driver and its panel, and cleanup() destroys the
    // driver after every test.
    std::unique_ptr<LocalizedUpdateDriver> driver_;
    // Every address the driver hands to its opener callback lands here instead of reaching the
    // desktop.
    QStringList opened_;

    // Sets the language, then builds a fresh driver at version 1.4, build 27. These are the
    // numbers the "no update" texts quote as "1.4 (Build 27)".
    LocalizedUpdateDriver& driver(const char* language) {
        settings_.set("interfaceLanguage", language);
        driver_ =
            std::make_unique<LocalizedUpdateDriver>(settings_, QStringLiteral("1.4"), QStringLiteral("27"),
                                                    [this](const QUrl& url) { opened_ << url.toString(); });
        return *driver_;
    }

private Q_SLOTS:
    // Clears the recorded addresses before each test function and data row, so an address opened
    // by one row cannot satisfy the next.
    void init() { opened_.clear(); }
    // Destroying the driver here means no panel from one test is still open when the next one
    // starts.
    void cleanup() { driver_.reset(); }

    // Gives one row per kind of request. Each row holds the language, the call that opens the
    // panel, and the expected texts, layout flags and replies.
    void panels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("notes");
        // What Return (the first button) sends, and what the close button sends.
        QTest::addColumn<QStringList>("onReturn");
        QTest::addColumn<QStringList>("onClose");

        // Return allows automatic checks and closing declines them. Sending the system profile
        // stays off either way, so the replies are 1 0 and 0 0.
        QTest::newRow("permission") << "de" << Request([](auto& d, auto& r) {
            d.showPermissionRequest(r.permission());
        }) << "Automatisch nach Updates suchen?"
                                    << "Du entscheidest weiterhin, wann ein Update installiert wird."
                                    << QStringList{"Erlauben", "Nicht jetzt"} << false << false << false
                                    << QStringList{"permission 1 0"} << QStringList{"permission 0 0"};
        // The check panel has a progress bar and a single Cancel button, so both Return and
        // closing the window fire the cancel callback.
        QTest::newRow("checking") << "en" << Request([](auto& d, auto& r) {
            d.showUserInitiatedCheck(r.callback("cancel"));
        }) << "Checking for updates…"
                                  << "Loomia" << QStringList{"Cancel"} << false << true << false
                                  << QStringList{"cancel"} << QStringList{"cancel"};
        // A normal offer stacks three buttons and shows release notes. Return installs (choice 1),
        // and closing replies choice 2.
        QTest::newRow("found") << "de" << Request([](auto& d, auto& r) {
            d.showUpdateFound(item(false, false), {}, r.choice());
        }) << "Ein Update ist verfügbar"
                               << "Loomia · Version 1.5"
                               << QStringList{"Installieren", "Später erinnern", "Version überspringen"}
                               << true << false << true << QStringList{"choice 1"} << QStringList{"choice 2"};
        // A critical offer drops the skip button, and its two buttons sit side by side instead of
        // stacked.
        QTest::newRow("found critical")
            << "en" << Request([](auto& d, auto& r) { d.showUpdateFound(item(true, false), {}, r.choice()); })
            << "An update is available"
            << "Loomia · Version 1.5" << QStringList{"Install", "Remind me later"} << false << false << true
            << QStringList{"choice 1"} << QStringList{"choice 2"};
        // The first button of an information-only offer replies choice 2, the same reply as
        // closing. informationOnlyOpensTheAddress checks what that button opens.
        QTest::newRow("found information")
            << "de" << Request([](auto& d, auto& r) { d.showUpdateFound(item(false, true), {}, r.choice()); })
            << "Ein Update ist verfügbar"
            << "Loomia · Version 1.5"
            << QStringList{"Weitere Informationen", "Später erinnern", "Version überspringen"} << true
            << false << true << QStringList{"choice 2"} << QStringList{"choice 2"};
        // The reasons 1, 2 and 7 each select their own heading and message. A missing reason, a
        // text reason and -3 all fall back to one generic text. Each of these panels has only OK,
        // whose callback fires both on Return and on close.
        QTest::newRow("no update 1") << "de" << Request([](auto& d, auto& r) {
            d.showUpdateNotFound(noUpdate(1), r.callback("ack"));
        }) << "Alles aktuell!"
                                     << "Die aktuelle Version ist Loomia 1.4 (Build 27). Du verwendest sie "
                                        "bereits – ein Update ist nicht nötig."
                                     << QStringList{"OK"} << false << false << false << QStringList{"ack"}
                                     << QStringList{"ack"};
        QTest::newRow("no update 2") << "en" << Request([](auto& d, auto& r) {
            d.showUpdateNotFound(noUpdate(2), r.callback("ack"));
        }) << "You’re up to date!"
                                     << "You’re using Loomia 1.4 (Build 27). Your version is already newer "
                                        "than the one currently offered. There’s nothing to update."
                                     << QStringList{"OK"} << false << false << false << QStringList{"ack"}
                                     << QStringList{"ack"};
        QTest::newRow("no update 7") << "de" << Request([](auto& d, auto& r) {
            d.showUpdateNotFound(noUpdate(7), r.callback("ack"));
        }) << "Kein kompatibles Update"
                                     << "Du verwendest Loomia 1.4 (Build 27). Die angebotene Version passt "
                                        "leider nicht zu diesem Computer oder seinem System."
                                     << QStringList{"OK"} << false << false << false << QStringList{"ack"}
                                     << QStringList{"ack"};
        QTest::newRow("no update none")
            << "en"
            << Request([](auto& d, auto& r) { d.showUpdateNotFound(noUpdate({}), r.callback("ack")); })
            << "No new update"
            << "You’re using Loomia 1.4 (Build 27). There’s currently no newer update available for your "
               "computer."
            << QStringList{"OK"} << false << false << false << QStringList{"ack"} << QStringList{"ack"};
        // A reason that is text, not a number, gets the same generic text as no reason at all.
        QTest::newRow("no update text") << "de" << Request([](auto& d, auto& r) {
            d.showUpdateNotFound(noUpdate(QStringLiteral("x")), r.callback("ack"));
        }) << "Kein neues Update"
                                        << "Du verwendest Loomia 1.4 (Build 27). Zurzeit ist kein neueres "
                                           "Update für deinen Computer verfügbar."
                                        << QStringList{"OK"} << false << false << false << QStringList{"ack"}
                                        << QStringList{"ack"};
        // A negative number is not one of the recognised reasons, so it also gets the generic
        // text.
        QTest::newRow("no update negative")
            << "de"
            << Request([](auto& d, auto& r) { d.showUpdateNotFound(noUpdate(-3), r.callback("ack")); })
            << "Kein neues Update"
            << "Du verwendest Loomia 1.4 (Build 27). Zurzeit ist kein neueres Update für deinen Computer "
               "verfügbar."
            << QStringList{"OK"} << false << false << false << QStringList{"ack"} << QStringList{"ack"};
        // The download panel pairs a bar with Abbrechen (Cancel), which fires cancel both on
        // Return and on close.
        QTest::newRow("downloading") << "de" << Request([](auto& d, auto& r) {
            d.showDownloadStarted(r.callback("cancel"));
        }) << "Update wird geladen …"
                                     << "Loomia" << QStringList{"Abbrechen"} << false << true << false
                                     << QStringList{"cancel"} << QStringList{"cancel"};
        // The extraction panel takes no callback and has no buttons. Both reply lists are empty,
        // and panels() expects Return to leave this panel open.
        QTest::newRow("preparing") << "en" << Request([](auto& d, auto&) { d.showExtractionStarted(); })
                                   << "Preparing update…"
                                   << "The downloaded file is being verified and extracted." << QStringList{}
                                   << false << true << false << QStringList{} << QStringList{};
        // Return installs and relaunches (choice 1), and closing the window cancels (choice 0).
        QTest::newRow("ready") << "de" << Request([](auto& d, auto& r) { d.showReadyToInstall(r.choice()); })
                               << "Bereit zur Installation"
                               << "Die App wird für das Update beendet und danach wieder geöffnet. Deine "
                                  "Einstellungen bleiben erhalten."
                               << QStringList{"Installieren und neu starten", "Abbrechen"} << false << false
                               << false << QStringList{"choice 1"} << QStringList{"choice 0"};
        // When not terminated, the single button fires retry on Return, but closing the window
        // fires nothing.
        QTest::newRow("installing") << "en" << Request([](auto& d, auto& r) {
            d.showInstalling(false, r.callback("retry"));
        }) << "Installing update…"
                                    << "Please wait a moment." << QStringList{"Quit app and continue"}
                                    << false << true << false << QStringList{"retry"} << QStringList{};
        // With true the button is gone, leaving only the heading, the message and the bar, and no
        // reply at all.
        QTest::newRow("installing terminated")
            << "de" << Request([](auto& d, auto& r) { d.showInstalling(true, r.callback("retry")); })
            << "Update wird installiert …"
            << "Bitte einen Moment warten." << QStringList{} << false << true << false << QStringList{}
            << QStringList{};
    }

    // Runs each row twice, each time with a fresh driver and recorder: once pressing Return in the
    // exposed window, once closing the window.
    void panels() {
        QFETCH(QString, language);
        QFETCH(Request, request);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(bool, stacked);
        QFETCH(bool, bar);
        QFETCH(bool, notes);
        QFETCH(QStringList, onReturn);
        QFETCH(QStringList, onClose);

        for (const bool viaReturn : {true, false}) {
            // driver() takes a const char*, so the language is passed as UTF-8 bytes.
            LocalizedUpdateDriver& shown = driver(language.toUtf8().constData());
            Recorder recorder;
            request(shown, recorder);
            UpdatePanel* panel = shown.panel();
            QVERIFY(panel);
            QCOMPARE(panel->windowTitle(), QStringLiteral("Loomia"));
            QCOMPARE(panel->heading()->text(), heading);
            QCOMPARE(panel->message()->text(), message);
            QCOMPARE(titles(*panel), buttons);
            QCOMPARE(panel->buttonsStacked(), stacked);
            // Only the presence of the bar and the notes is checked here. Their contents are
            // checked by the dedicated tests below.
            QCOMPARE(panel->progress() != nullptr, bar);
            QCOMPARE(panel->notes() != nullptr, notes);
            // Every panel has a fixed width of 420 and a height of at least 150, whatever the
            // language or the number of buttons.
            QCOMPARE(panel->width(), 420);
            QVERIFY(panel->height() >= 150);
            if (!buttons.isEmpty()) {
                // The first button is the default one, which is why a Return key press produces
                // that button's reply in the onReturn column.
                QVERIFY(panel->buttons().front()->isDefault());
            }
            // The guarded pointer becomes null once the panel object is destroyed, so the test can
            // wait for that without touching a dangling pointer.
            QPointer<UpdatePanel> gone = panel;
            if (viaReturn) {
                // Key events only reach a window that is exposed, so the test waits for that
                // before sending Return.
                QVERIFY(QTest::qWaitForWindowExposed(panel));
                QTest::keyClick(panel, Qt::Key_Return);
                QCOMPARE(recorder.calls, onReturn);
            } else {
                // close() goes through the panel's close handling, and that is where the close
                // action recorded in onClose comes from.
                panel->close();
                QCOMPARE(recorder.calls, onClose);
            }
            // A panel without buttons ignores Return and stays the driver's current panel. Every
            // other path must clear panel() and eventually destroy the window, which QTRY_VERIFY
            // waits for.
            if (viaReturn && buttons.isEmpty()) {
                QCOMPARE(shown.panel(), panel); // nothing to press: it stays
            } else {
                QCOMPARE(shown.panel(), nullptr);
                QTRY_VERIFY(gone.isNull());
            }
        }
    }

    // The feed is not signed: its information address reaches the desktop's
    // opener only as a web page (plain HTTP only on this machine, as the
    // updater's own requests); anything else only replies "remind me later".
    void informationOnlyOpensTheAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/info" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/info" << true;
        QTest::newRow("plain http elsewhere") << "http://example.org/info" << false;
        QTest::newRow("a file") << "file:///etc/passwd" << false;
        QTest::newRow("a share") << "smb://server/share/setup.exe" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
        QTest::newRow("none") << "" << false;
    }
    // Clicks the information-only offer's first button with the mouse. The address reaches the
    // opener only in the allowed rows, yet every row replies choice 2.
    void informationOnlyOpensTheAddress() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        UpdateItem offered = item(false, true);
        // Replaces the https address that item() sets with the row's address, including the empty
        // one.
        offered.informationUrl = QUrl(address);
        shown.showUpdateFound(offered, {}, recorder.choice());
        // For an information-only offer the front button is the information button, as the "found
        // information" row shows.
        QTest::mouseClick(shown.panel()->buttons().front(), Qt::LeftButton);
        // At most one address is opened per click, and only when the row allows it.
        QCOMPARE(opened_, opened ? QStringList{address} : QStringList{});
        QCOMPARE(recorder.calls, QStringList{"choice 2"});
    }

    // A version of 64 characters without a space wraps inside the text
    // column instead of being cut off; screen readers read it as written.
    void longVersionsWrap() {
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        UpdateItem offered = item(false, false);
        // A version with no space in it, so ordinary word wrapping alone has no place to break it.
        offered.version = QStringLiteral("1.5.0-beta.20250101+build.x86-64.glibc-2.36.abcdefghijklmnopqrst");
        shown.showUpdateFound(offered, {}, recorder.choice());
        const QLabel* message = shown.panel()->message();
        // The accessible name carries the text exactly as written, so screen readers get the
        // version without break characters.
        QCOMPARE(message->accessibleName(), "Loomia · Version " + offered.version);
        // Removing zero-width spaces (U+200B) from the displayed text must give the accessible
        // name back. Break opportunities may therefore only be added as such characters, with
        // nothing else changed.
        QCOMPARE(message->text().remove(QChar(0x200B)), message->accessibleName());
        // Measures the displayed text with word wrap in the label's own width, using a height far
        // larger than any wrapped result would need.
        const QRect needed = message->fontMetrics().boundingRect(QRect(0, 0, message->width(), 10000),
                                                                 Qt::TextWordWrap, message->text());
        // No wrapped line may be wider than the label. On failure, the message prints the width
        // that was needed.
        QVERIFY2(needed.width() <= message->width(), qPrintable(QString::number(needed.width())));
        // The label must also be tall enough for all the wrapped lines, so nothing is cut off at
        // the bottom.
        QVERIFY(message->height() >= needed.height());
        // A text that fits is left as it is.
        shown.showUpdateFound(item(false, false), {}, recorder.choice());
        // A short version fits, so its text contains no inserted zero-width spaces.
        QCOMPARE(shown.panel()->message()->text(), QStringLiteral("Loomia · Version 1.5"));
    }

    // Titled and closable only; should a window manager minimise or
    // maximise it anyway, it comes back as it was.
    void panelsStayOnScreen() {
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        shown.showDownloadStarted(recorder.callback("cancel"));
        UpdatePanel* panel = shown.panel();
        const Qt::WindowFlags flags = panel->windowFlags();
        // The panel asks for a title and a close button, and for neither a minimise nor a maximise
        // button.
        QVERIFY(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) &&
                !flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Window-state changes are only meaningful for a mapped window, so the test waits for
        // exposure first.
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
            panel->setWindowState(state);
            // The panel undoes each state change after the fact, hence QTRY_COMPARE. The width
            // stays 420, and the height is whatever the panel had.
            QTRY_COMPARE(panel->windowState(), Qt::WindowNoState);
            QVERIFY(panel->isVisible());
            QCOMPARE(panel->size(), QSize(420, panel->height()));
        }
        // Asked again while the session runs: it comes forward, also from minimised.
        panel->setWindowState(Qt::WindowMinimized);
        // Bringing the panel forward restores it from minimised immediately, as the plain QCOMPARE
        // shows, and fires no callback.
        shown.showUpdateInFocus();
        QCOMPARE(panel->windowState(), Qt::WindowNoState);
        QVERIFY(recorder.calls.isEmpty());
    }

    // The domain and the code together pick the message. The same code 3001 gives different texts
    // in two domains, 3002 gives the verification text even for "other", and 1004 outside the
    // updater's domain falls back to the generic text.
    void errorMessages_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << "Vantly.Update" << 3001
                              << "Please finish the current operation, then check for updates again.";
        QTest::newRow("signature")
            << "Loomia.Updater" << 3001
            << "The update could not be securely verified and was not installed. Please try again later.";
        QTest::newRow("damaged")
            << "other" << 3002
            << "The update could not be securely verified and was not installed. Please try again later.";
        QTest::newRow("folder")
            << "Loomia.Updater" << 1003
            << "Please quit the app, make its install folder writable, then launch it again.";
        QTest::newRow("shared folder") << "Loomia.Updater" << 1004
                                       << "Updates aren’t installed here because other users can change the "
                                          "folder the app is installed in. "
                                          "Please move the app to a folder only you can change.";
        QTest::newRow("disk full")
            << "Loomia.Updater" << 2003
            << "There isn’t enough free space for the update. Please free up some space and "
               "try again.";
        QTest::newRow("1004 of another domain") << "other" << 1004
                                                << "The update could not be completed. Please check your "
                                                   "connection and the install folder, then try "
                                                   "again.";
        QTest::newRow("other") << "Loomia.Updater" << 2001
                               << "The update could not be completed. Please check your connection and the "
                                  "install folder, then try again.";
    }
    // Every error gets the same heading and a single OK button. The raw description in userInfo
    // never shows up as the message.
    void errorMessages() {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        LocalizedUpdateDriver& shown = driver("en");
        Recorder recorder;
        shown.showUpdaterError(
            UpdateError{domain, code, {{QStringLiteral("description"), QStringLiteral("raw")}}},
            recorder.callback("ack"));
        QCOMPARE(shown.panel()->heading()->text(), QStringLiteral("Unable to update"));
        QCOMPARE(shown.panel()->message()->text(), message);
        QCOMPARE(titles(*shown.panel()), QStringList{"OK"});
    }

    void downloadBar() {
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        shown.showDownloadStarted(recorder.callback("cancel"));
        GlassArchiveProgressStyle* bar = shown.panel()->progress();
        // Before any expected length is known, the received bytes cannot form a fraction, so the
        // bar reports nullopt, which means indeterminate.
        shown.showDownloadReceivedData(100); // length unknown: stays indeterminate
        QCOMPARE(bar->fraction(), std::nullopt);
        shown.showDownloadExpectedLength(1000);
        // Received data adds up across calls: 100 + 150 = 250 of 1000 gives 0.25.
        shown.showDownloadReceivedData(150);
        QCOMPARE(bar->fraction().value_or(-1), 0.25);
        // 250 + 5000 = 5250 is more than the expected 1000, and the fraction is capped at 1.0.
        shown.showDownloadReceivedData(5000);
        QCOMPARE(bar->fraction().value_or(-1), 1.0);
        // A new download starts counting afresh.
        shown.showDownloadStarted(recorder.callback("cancel"));
        shown.showDownloadExpectedLength(1000);
        shown.showDownloadReceivedData(250);
        QCOMPARE(shown.panel()->progress()->fraction().value_or(-1), 0.25);
    }

    // The extraction bar clamps its value to the range 0 to 1 and shows NaN as 0.
    void extractionBar_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("shown");
        QTest::newRow("negative") << -0.5 << 0.0;
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("between") << 0.4 << 0.4;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void extractionBar() {
        QFETCH(double, value);
        QFETCH(double, shown);
        LocalizedUpdateDriver& panels = driver("de");
        panels.showExtractionStarted();
        panels.showExtractionProgress(value);
        // value_or(-1) makes a missing fraction fail the comparison instead of passing by
        // accident.
        QCOMPARE(panels.panel()->progress()->fraction().value_or(-1), shown);
    }

    void releaseNotesStayOffline() {
        LocalizedUpdateDriver& shown = driver("en");
        Recorder recorder;
        UpdateItem offered = item(false, false);
        // Release notes that carry a remote image, a remote stylesheet and a script that would
        // write "ran" into the page.
        offered.releaseNotesHtml =
            QStringLiteral("<p>New</p><img src=\"https://example.org/track.png\"><link rel=stylesheet "
                           "href=\"http://example.org/a.css\">"
                           "<script>document.write('ran')</script>");
        shown.showUpdateFound(offered, {}, recorder.choice());
        OfflineNotesView* notes = shown.panel()->notes();
        QVERIFY(notes->toPlainText().contains(QStringLiteral("New")));
        // The text "New" is shown, while "ran" is absent, so the script did not run.
        QVERIFY(!notes->toPlainText().contains(QStringLiteral("ran")));
        // Links in the notes are neither followed inside the view nor handed to the desktop.
        QVERIFY(!notes->openLinks());
        QVERIFY(!notes->openExternalLinks());
        // A remote image request returns a null resource, so the view fetches nothing over the
        // network.
        QVERIFY(notes
                    ->loadResource(QTextDocument::ImageResource,
                                   QUrl(QStringLiteral("https://example.org/x.png")))
                    .isNull());

        // A failure replaces the notes with a fixed English message, whatever the error holds.
        shown.showReleaseNotesFailed(UpdateError{});
        QCOMPARE(notes->toPlainText(), QStringLiteral("The release notes could not be loaded."));
        // Notes that arrive after a failure replace the failure message. Only their plain text is
        // compared here.
        shown.showReleaseNotes(
            ReleaseNotes{QByteArray("<b>Fixed</b>"), {}, {}, QUrl(QStringLiteral("https://example.org/"))});
        QCOMPARE(notes->toPlainText(), QStringLiteral("Fixed"));
        // Notes after the choice have nowhere to go.
        shown.choose(1);
        shown.showReleaseNotes(ReleaseNotes{QByteArray("late"), {}, {}, {}});
        QCOMPARE(shown.panel(), nullptr);
    }

    void aNewPanelReplacesTheOldOneWithoutItsCloseAction() {
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        shown.showUserInitiatedCheck(recorder.callback("cancel"));
        // Changes the language while the German check panel is open.
        settings_.set("interfaceLanguage", "en");
        // The open panel keeps its language; the next uses the new one.
        QCOMPARE(shown.panel()->heading()->text(), QStringLiteral("Updates werden gesucht …"));
        // The new panel replaces the open one without firing the old panel's cancel callback, as
        // the empty calls list confirms.
        shown.showUpdateNotFound(noUpdate(1), recorder.callback("ack"));
        QCOMPARE(shown.panel()->heading()->text(), QStringLiteral("You’re up to date!"));
        QVERIFY(recorder.calls.isEmpty());
        // An index with no matching button is ignored and the panel stays open.
        shown.choose(5); // not a button: nothing happens
        QVERIFY(shown.panel());
        // Dismissing closes the panel without firing its ack callback.
        shown.dismissUpdateInstallation();
        QCOMPARE(shown.panel(), nullptr);
        QVERIFY(recorder.calls.isEmpty());
    }

    void relaunchedAcknowledges() {
        LocalizedUpdateDriver& shown = driver("de");
        Recorder recorder;
        shown.showExtractionStarted();
        // Reporting the relaunch closes whatever panel is open, here the extraction panel, and
        // acknowledges exactly once.
        shown.showUpdateInstalledAndRelaunched(true, recorder.callback("ack"));
        QCOMPARE(shown.panel(), nullptr);
        QCOMPARE(recorder.calls, QStringList{"ack"});
    }
};

QTEST_MAIN(UpdateDriverTest)
#include "UpdateDriverTest.moc"
