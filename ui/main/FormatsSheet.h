#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/GlassCard.h"

#include <QString>

#include <memory>
#include <string_view>

class QLabel;
class QPushButton;

namespace loomia {

class ArchiveModel;

// The overview of the formats Loomia creates and reads, with the notes
// that qualify them.  Its Finished button clears the model's
// `showFormats`; the window that shows the sheet closes it then.
class FormatsSheet final : public GlassCard {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 600;

    explicit FormatsSheet(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Every creatable format's name, in the order they are offered, joined by " · ".
    static QString creatableFormats();

    QLabel* title() const { return title_; }
    QLabel* creatableList() const { return creatable_; }
    QLabel* readableList() const { return readable_; }
    QPushButton* finishedButton() const { return finished_; }
    // The headings and notes in their order: "Create", "Extract", then the three notes.
    QLabel* text(int index) const { return texts_.at(index); }

private:
    void refreshTexts();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QLabel* title_;
    QLabel* creatable_;
    QLabel* readable_;
    QList<QLabel*> texts_;
    QPushButton* finished_;
};

} // namespace loomia
