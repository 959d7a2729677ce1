/*
 * Stands in for the updater's user interface in tests. Each show call appends a short name to
 * events, copies its arguments into the public fields and keeps the reply or callback it was
 * given, so a test can see what was asked and answer later through the stored function. Fields
 * that several calls share keep only the latest: cancel holds the newest checking or
 * download-started callback, and acknowledge the newest not-found or error one. Only the found and
 * ready requests can answer themselves, and only when answerFound or answerReady is set
 * beforehand.
 */
#include "FakeUpdateDriver.h"

namespace loomia::test {

using namespace loomia::updates;

void FakeUpdateDriver::showPermissionRequest(std::function<void(PermissionResponse)> reply) {
    events << QStringLiteral("permission");
    permissionReply = std::move(reply);
}

void FakeUpdateDriver::showUserInitiatedCheck(Callback callback) {
    events << QStringLiteral("checking");
    cancel = std::move(callback);
}

void FakeUpdateDriver::showUpdateFound(const UpdateItem& item, UpdateFoundState state,
                                       std::function<void(UpdateChoice)> reply) {
    events << QStringLiteral("found");
    foundItem = item;
    foundState = state;
    foundReply = std::move(reply);
    // The stored reply is called synchronously from inside the updater's own call, after the event
    // is logged, so the updater gets the choice before showUpdateFound returns.
    if (answerFound) {
        foundReply(*answerFound);
    }
}

void FakeUpdateDriver::showReleaseNotes(const ReleaseNotes& value) {
    events << QStringLiteral("notes");
    notes = value;
}

void FakeUpdateDriver::showReleaseNotesFailed(const UpdateError&) {
    events << QStringLiteral("notesFailed");
}

void FakeUpdateDriver::showUpdateNotFound(const UpdateError& value, Callback callback) {
    events << QStringLiteral("notFound");
    notFound = value;
    acknowledge = std::move(callback);
}

void FakeUpdateDriver::showUpdaterError(const UpdateError& value, Callback callback) {
    events << QStringLiteral("error");
    error = value;
    acknowledge = std::move(callback);
}

void FakeUpdateDriver::showDownloadStarted(Callback callback) {
    events << QStringLiteral("downloadStarted");
    // The bar is restarted for each download so that counts from an earlier attempt do not carry
    // over.
    download.restart();
    cancel = std::move(callback);
}

void FakeUpdateDriver::showDownloadExpectedLength(std::uint64_t bytes) {
    events << QStringLiteral("expected");
    download.expected = bytes;
}

void FakeUpdateDriver::showDownloadReceivedData(std::uint64_t bytes) {
    // A run of chunks is logged once: three chunks of 100 bytes in a row give one "received" entry
    // while download.received grows by 300.
    if (events.isEmpty() || events.last() != QLatin1String("received")) {
        events << QStringLiteral("received");
    }
    download.received += bytes;
}

void FakeUpdateDriver::showExtractionStarted() {
    events << QStringLiteral("extractionStarted");
}

void FakeUpdateDriver::showExtractionProgress(double fraction) {
    // Coalesced in the same way, but extraction keeps every fraction reported, each passed through
    // clampedFraction first.
    if (events.isEmpty() || events.last() != QLatin1String("extraction")) {
        events << QStringLiteral("extraction");
    }
    extraction << clampedFraction(fraction);
}

void FakeUpdateDriver::showReadyToInstall(std::function<void(UpdateChoice)> reply) {
    events << QStringLiteral("ready");
    readyReply = std::move(reply);
    if (answerReady) {
        readyReply(*answerReady);
    }
}

void FakeUpdateDriver::showInstalling(bool, Callback retry) {
    events << QStringLiteral("installing");
    retryTerminating = std::move(retry);
}

void FakeUpdateDriver::showUpdateInstalledAndRelaunched(bool, Callback callback) {
    events << QStringLiteral("installed");
    // Acknowledges at once, so the updater goes on without waiting for the test.
    callback();
}

void FakeUpdateDriver::dismissUpdateInstallation() {
    events << QStringLiteral("dismiss");
}

void FakeUpdateDriver::showUpdateInFocus() {
    events << QStringLiteral("focus");
}

} // namespace loomia::test
