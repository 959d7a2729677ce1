#pragma once

#include "model/ArchiveModel.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace loomia::screens {

// What a screen is built from: a model in the chosen interface language.
struct ScreenContext {
    std::shared_ptr<ArchiveModel> model;
    QString language; // "de" or "en"
};

// One named view state.  `build` returns the view, sized as it should be
// shown; the tool lays it out, renders it over a desktop-like background and
// discards it.
struct Screen {
    QString name;
    QString description;
    std::function<std::unique_ptr<QWidget>(ScreenContext&)> build;
};

// Every screen, in the order the files that define them registered.
class ScreenRegistry {
public:
    static std::vector<Screen>& all();
};

// Registers a screen from a file's static initialisation.
struct ScreenRegistration {
    explicit ScreenRegistration(Screen screen) { ScreenRegistry::all().push_back(std::move(screen)); }
};

} // namespace loomia::screens
