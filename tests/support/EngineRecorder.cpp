#include "support/EngineRecorder.h"

namespace loomia::test {

EngineRecorder::EngineRecorder(ArchiveEngine& engine, bool collectRows) {
    engine.emit = [this](const std::string& text) { emitted.push_back(text); };
    engine.progress = [this](std::optional<double> value) { progress.push_back(value); };
    engine.entryProgress = [this](const std::string& name, int done, int expected) {
        entries.push_back({name, done, expected});
    };
    if (collectRows) {
        engine.catalogEntry = [this](const ArchiveEntry& entry) { rows.push_back(entry); };
    }
}

std::string EngineRecorder::log() const {
    std::string text;
    for (const std::string& piece : emitted) {
        text += piece;
    }
    return text;
}

} // namespace loomia::test
