#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"
#include "ui/picker/OrangeMenuPicker.h"

#include "engine/ArchiveFormat.h"

#include <cstdint>
#include <memory>
#include <string>

class QLabel;

namespace loomia {

class ArchiveModel;
class Divider;
class RoundedTextField;
class SymbolHeadline;

// What the new archive looks like: its format with the format's note, the
// volume size for formats that can be split (with a custom size and unit),
// and the compression level for formats that can be tuned.  Every choice
// is the model's; inactive while a job runs.
class FormatCard final : public WorkCard {
    Q_OBJECT
public:
    using FormatPicker = OrangeMenuPicker<ArchiveFormat>;
    using TextPicker = OrangeMenuPicker<std::string>;
    using LevelPicker = OrangeMenuPicker<std::int64_t>;

    explicit FormatCard(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    FormatPicker* formatPicker() const { return format_; }
    QLabel* note() const { return note_; }
    Divider* firstDivider() const { return firstDivider_; }
    SymbolHeadline* splitHeadline() const { return splitHeadline_; }
    TextPicker* splitPicker() const { return split_; }
    QWidget* customSizeRow() const { return customRow_; }
    RoundedTextField* customSizeField() const { return customSize_; }
    TextPicker* unitPicker() const { return unit_; }
    QLabel* splitCaption() const { return splitCaption_; }
    Divider* secondDivider() const { return secondDivider_; }
    LevelPicker* compressionPicker() const { return compression_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    FormatPicker* format_;
    QLabel* note_;
    Divider* firstDivider_;
    SymbolHeadline* splitHeadline_;
    TextPicker* split_;
    QWidget* customRow_;
    RoundedTextField* customSize_;
    TextPicker* unit_;
    QLabel* splitCaption_;
    Divider* secondDivider_;
    LevelPicker* compression_;
};

} // namespace loomia
