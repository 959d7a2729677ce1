#pragma once

#include "ui/about/OrbPanel.h"
#include "ui/binding/ModelBinding.h"

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace loomia {

class AppUpdates;

// The user's control over updates: the installed release, automatic checks,
// a check button (enabled only while the updater can check) and a note that
// the user decides, in the language it is given.
class OrbUpdateCard final : public OrbPanel {
    Q_OBJECT
public:
    // Building the first card creates the shared update controller.
    // Its texts in `language` (the interface language, "en" or "de").
    explicit OrbUpdateCard(const std::string& language, QWidget* parent = nullptr);
    OrbUpdateCard(const std::string& language, AppUpdates& updates, QWidget* parent = nullptr);

    QLabel* versionLine() const { return version_; }
    QCheckBox* automaticChecks() const { return automatic_; }
    QPushButton* checkButton() const { return check_; }
    QLabel* note() const { return note_; }

private:
    void refresh();

    AppUpdates& updates_;
    ModelBinding binding_;
    QLabel* version_;
    QCheckBox* automatic_;
    QPushButton* check_;
    QLabel* note_;
};

} // namespace loomia
