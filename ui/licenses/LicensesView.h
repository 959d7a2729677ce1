#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/GlassCard.h"
#include "ui/picker/OrangeMenuPicker.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace loomia {

class ArchiveModel;

// The credits sheet: the extraction formats, one card per tool group and
// the chosen licence document, read from the resource folder each time a
// document is chosen.  It asks for 720 × 680; given less, the page below its
// header scrolls.  Its texts follow the model's language while it shows.
// Its Finished button emits `finished`; the window that shows the sheet
// closes it.
class LicensesView final : public GlassCard {
    Q_OBJECT
public:
    // `resources` defaults to the application's resource folder.
    explicit LicensesView(std::shared_ptr<ArchiveModel> model,
                          std::optional<QString> resources = std::nullopt, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {720, 680}; }

    QString document() const { return document_; }
    void setDocument(const QString& filename);

    OrangeMenuPicker<QString>* documentPicker() const { return picker_; }
    QLabel* documentText() const { return text_; }
    QPushButton* finishedButton() const { return finished_; }
    QScrollArea* page() const { return scroll_; }

Q_SIGNALS:
    void finished();

private:
    // A label showing the German key `german` in the model's language, now
    // and after every language change.
    QLabel* translated(QLabel* label, std::string_view german);
    void addHeader(QVBoxLayout* stack);
    void addToolOverview(QVBoxLayout* list);
    void addDocumentSection(QVBoxLayout* list);
    void refreshTexts();
    void showDocument();

    struct TranslatedLabel {
        QLabel* label;
        std::string_view german;
    };

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    std::optional<QString> resources_;
    QString document_ = QStringLiteral("Alle-Lizenzen.txt");
    std::vector<TranslatedLabel> texts_;
    OrangeMenuPicker<QString>* picker_ = nullptr;
    QLabel* text_;
    QPushButton* finished_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

} // namespace loomia
