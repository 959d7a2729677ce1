#pragma once

#include "ui/style/UiEnvironment.h"

#include <QWidget>

#include <memory>

namespace loomia::screens {

// Shows its content as drawn under another environment description (for
// example reduced transparency), so one picture can hold both renditions.
// The content is a hidden-from-screen window of its own, rendered into this
// widget's paint while the other description is in force.
class EnvironmentPreview final : public QWidget {
public:
    EnvironmentPreview(QWidget* content, UiEnvironment environment, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QWidget> content_;
    UiEnvironment environment_;
};

} // namespace loomia::screens
