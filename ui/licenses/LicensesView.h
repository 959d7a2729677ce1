#pragma once

#include "ui/components/GlassCard.h"
#include "ui/picker/OrangeMenuPicker.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace loomia {

class ArchiveModel;

// The credits sheet: the extraction formats, one card per tool group and
// the chosen licence document, read from the resource folder each time a
// document is chosen.  Its Finished button emits `finished`; the window
// that shows the sheet closes it.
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

    // A text in the model's language, given its German key.
    using Translate = std::function<QString(std::string_view german)>;

Q_SIGNALS:
    void finished();

private:
    void addHeader(QVBoxLayout* stack, const Translate& tr);
    void addDocumentSection(QVBoxLayout* list, const Translate& tr);
    void showDocument();

    std::shared_ptr<ArchiveModel> model_;
    std::optional<QString> resources_;
    QString document_ = QStringLiteral("Alle-Lizenzen.txt");
    OrangeMenuPicker<QString>* picker_;
    QLabel* text_;
    QPushButton* finished_;
};

} // namespace loomia
