#include "support/EngineRecorder.h"

namespace loomia::test {

EngineRecorder::EngineRecorder(ArchiveEngine& engine, bool collectRows) {
    engine.emit = [this](std::string_view text) { emitted.emplace_back(text); };
    engine.progress = [this](std::optional<double> value) { progress.push_back(value); };
    engine.entryProgress = [this](std::string_view name, int done, int expected) {
        entries.push_back({std::string(name), done, expected});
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
