#pragma once

#include "ui/picker/OrangePopUpControl.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;

namespace loomia {

// The value-independent part of OrangeMenuPicker: the optional title on the
// left, a flexible gap, and the orange pop-up button sized to its label.
class OrangeMenuPickerBase : public QWidget {
    Q_OBJECT
public:
    OrangePopUpControl* control() const { return control_; }
    QLabel* titleLabel() const { return titleLabel_; }
    // The button's width: the larger of the minimum width + 20 and the
    // selected label's width (semibold 13) + 40.
    qreal controlWidth() const { return controlWidth_; }
    static qreal controlWidth(const QString& selectedLabel, qreal minimumWidth);
    qreal minimumControlWidth() const { return minimumWidth_; }

protected:
    OrangeMenuPickerBase(bool showTitle, qreal minimumWidth, QWidget* parent);
    // Shows `title` (also the button's accessible name, shown or not), the
    // items `labels` (replaced only when they changed) and selects item
    // `selected`; with -1 the button keeps the item it shows.
    void present(const QString& title, const QStringList& labels, int selected);
    // The user picked the item at `index`.
    virtual void choose(int index) = 0;

private:
    QLabel* titleLabel_ = nullptr;
    OrangePopUpControl* control_;
    qreal minimumWidth_;
    qreal controlWidth_ = 0;
};

// The choice control of the option cards and the credits page, over any
// value type with ==.  The selection lives with the caller: the picker reads
// it through `get` to show it and writes a picked option's value through
// `set`.  Whenever the caller's values change it calls setInputs() (or
// refresh() when only the selected value changed); a later pick writes
// through the binding given last.
template <class T> class OrangeMenuPicker final : public OrangeMenuPickerBase {
public:
    struct Option {
        T value;
        QString label;
    };
    struct Selection {
        std::function<T()> get;
        std::function<void(const T&)> set;
    };

    OrangeMenuPicker(QString title, Selection selection, std::vector<Option> options, bool showTitle = true,
                     qreal minimumWidth = 108, QWidget* parent = nullptr)
        : OrangeMenuPickerBase(showTitle, minimumWidth, parent) {
        setInputs(std::move(title), std::move(selection), std::move(options));
    }

    void setInputs(QString title, Selection selection, std::vector<Option> options) {
        title_ = std::move(title);
        selection_ = std::move(selection);
        options_ = std::move(options);
        refresh();
    }
    // Shows the current selection again.
    void refresh() {
        QStringList labels;
        labels.reserve(static_cast<qsizetype>(options_.size()));
        for (const Option& option : options_) {
            labels.push_back(option.label);
        }
        present(title_, labels, selectedIndex());
    }

    const QString& title() const { return title_; }
    const std::vector<Option>& options() const { return options_; }

    // The first option equal to the selection, or -1.
    int selectedIndex() const {
        if (!selection_.get) {
            return -1;
        }
        const T current = selection_.get();
        for (std::size_t index = 0; index < options_.size(); ++index) {
            if (options_[index].value == current) {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

protected:
    void choose(int index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= options_.size() || !selection_.set) {
            return;
        }
        selection_.set(options_[static_cast<std::size_t>(index)].value);
    }

private:
    QString title_;
    Selection selection_;
    std::vector<Option> options_;
};

} // namespace loomia
