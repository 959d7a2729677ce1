// loomia [--background] [FILE...]
#include "app/AppCoordinator.h"
#include "app/QuitRequests.h"
#include "app/SingleInstance.h"
#include "engine/EngineProcess.h"
#include "model/ArchiveDragFolders.h"
#include "model/ArchiveLaunchPolicy.h"
#include "model/ArchiveModel.h"
#include "platform/qt/QtAlertPresenter.h"
#include "platform/qt/QtDesktopServices.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtTrash.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/ResourceFolder.h"
#include "ui/updates/LocalizedUpdateDriver.h"
#include "updates/AppUpdates.h"
#include "updates/LaunchAcknowledgement.h"

#include <QApplication>

using namespace loomia;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomia"));
    QApplication::setOrganizationName(QStringLiteral("Loomia"));
    QApplication::setDesktopFileName(QStringLiteral("app.vantly.loomia"));
    // The windows hide rather than close; quitting is the coordinator's call.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setPalette(darkPalette());

    const QStringList arguments = QCoreApplication::arguments();
    QStringList documents;
    for (const auto& document : AppCoordinator::documentArguments(arguments)) {
        documents << qpath(document);
    }
    SingleInstance instance;
    if (!instance.claim(documents, ArchiveLaunchPolicy::isBackgroundLaunch(argc, argv))) {
        return 0; // the running Loomia took the documents
    }
    // From here on a signal to end is taken up by the event loop below (a
    // later launch still handing over ends at once: it has nothing to undo).
    QuitRequests quitRequests;

    // Drag-out folders an earlier run could not remove.
    ArchiveDragFolders::removeStale();
    prepareEngineProcess();

    QtSettingsStore settings;
    // The coordinator is made below; the updater reaches its quit through this.
    AppCoordinator* quitter = nullptr;
    AppUpdates::setSharedEnvironment(AppUpdates::standardEnvironment(
        settings, [](SettingsStore& store) { return std::make_unique<LocalizedUpdateDriver>(store); },
        [&quitter] {
            if (quitter) {
                quitter->quit();
            }
        }));
    QtMainQueue mainQueue;
    QtFileDialogs dialogs;
    QtAlertPresenter alerts;
    QtDesktopServices desktop;
    auto model = ArchiveModel::create(settings, toPath(ResourceFolder::path()), std::nullopt,
                                      ArchiveModelServices{.mainQueue = mainQueue,
                                                           .dialogs = dialogs,
                                                           .alerts = alerts,
                                                           .desktop = desktop,
                                                           .recycle = moveToDesktopTrash});
    AppCoordinator coordinator(model, arguments);
    quitter = &coordinator;
    QObject::connect(&instance, &SingleInstance::received, &coordinator,
                     [&](const QStringList& handed, bool background) {
                         if (handed.isEmpty()) {
                             coordinator.reopen(background);
                             return;
                         }
                         std::vector<std::filesystem::path> urls;
                         for (const QString& path : handed) {
                             urls.push_back(toPath(path));
                         }
                         coordinator.receive(urls);
                     });
    QObject::connect(&quitRequests, &QuitRequests::quitRequested, &coordinator, &AppCoordinator::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &coordinator, &AppCoordinator::prepareToQuit);
    // A launch by the update helper confirms the new release once it is up
    // (its window shown, or a background start done); until then the
    // helper may still roll it back.
    const LaunchAcknowledgement acknowledgement(ArchiveLaunchPolicy::isBackgroundLaunch(argc, argv));
    coordinator.finishLaunching();
    const int status = QApplication::exec();
    quitter = nullptr;
    return status;
}
