#pragma once

#include "ui/binding/ModelBinding.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <string_view>

class QPushButton;
class QVBoxLayout;

namespace loomia {

class AppUpdates;
class ArchiveModel;
class OrbUpdateCard;

// The about page: the update card, the brand header, what is new, the
// description, five feature cards, the credits and the buttons that open
// the format overview and the licences.  One scroll page whose column is at
// most 760 wide at the leading edge.  It is rebuilt when the language
// changes; its buttons only set the model's flags.
class InfoView final : public QScrollArea {
    Q_OBJECT
public:
    // `updates` defaults to the shared controller (created on first build).
    explicit InfoView(std::shared_ptr<ArchiveModel> model, AppUpdates* updates = nullptr,
                      QWidget* parent = nullptr);

    QWidget* contentColumn() const { return column_; }
    OrbUpdateCard* updateCard() const { return updateCard_; }
    QPushButton* formatsButton() const { return formats_; }
    QPushButton* licensesButton() const { return licenses_; }

    // A text in the model's language, given its German key.
    using Translate = std::function<QString(std::string_view german)>;

private:
    void rebuild();
    void addButtons(QVBoxLayout* stack, const Translate& tr);

    std::shared_ptr<ArchiveModel> model_;
    AppUpdates* updates_;
    ModelBinding binding_;
    QWidget* column_ = nullptr;
    OrbUpdateCard* updateCard_ = nullptr;
    QPushButton* formats_ = nullptr;
    QPushButton* licenses_ = nullptr;
};

} // namespace loomia
