#include "platform/qt/QtFileDialogs.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace loomia {

namespace {

QString toQt(const std::string& text) {
    return QString::fromStdString(text);
}

std::filesystem::path fromQt(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Qt's dialog offers either files or folders.  For both at once, its views
// are allowed to select anything and the confirm button takes the selection
// as it is.
void allowFilesAndFolders(QFileDialog& dialog) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->objectName() == "listView" || view->objectName() == "treeView") {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* confirm = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!confirm) {
        return;
    }
    confirm->disconnect();
    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] {
        auto* view = dialog.findChild<QAbstractItemView*>("listView");
        QStringList chosen;
        if (view && view->selectionModel()) {
            for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
                chosen << dialog.directory().absoluteFilePath(index.data().toString());
            }
        }
        if (chosen.isEmpty()) {
            chosen = dialog.selectedFiles();
        }
        dialog.setProperty("loomiaChosen", chosen);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
}

} // namespace

std::optional<std::vector<std::filesystem::path>> QtFileDialogs::open(const OpenPanelOptions& options) {
    QFileDialog dialog(parent_, toQt(options.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, !options.createFolders);
    if (options.startFolder) {
        dialog.setDirectory(toQt(options.startFolder->string()));
    }
    dialog.setLabelText(QFileDialog::Accept, toQt(options.prompt));
    if (!options.message.empty()) {
        if (auto* grid = dialog.layout()) {
            auto* label = new QLabel(toQt(options.message), &dialog); // owned by the dialog
            label->setObjectName("loomiaMessage");
            label->setWordWrap(true);
            grid->addWidget(label);
        }
    }
    if (options.chooseFiles && options.chooseFolders) {
        allowFilesAndFolders(dialog);
    } else if (options.chooseFolders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    QStringList chosen = dialog.property("loomiaChosen").toStringList();
    if (chosen.isEmpty()) {
        chosen = dialog.selectedFiles();
    }
    if (!options.multiple && chosen.size() > 1) {
        chosen = chosen.mid(0, 1);
    }
    std::vector<std::filesystem::path> result;
    for (const QString& path : chosen) {
        result.push_back(fromQt(path));
    }
    return result;
}

std::optional<std::filesystem::path> QtFileDialogs::save(const SavePanelOptions& options) {
    QFileDialog dialog(parent_, toQt(options.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, !options.createFolders);
    dialog.setLabelText(QFileDialog::Accept, toQt(options.prompt));
    if (options.plainTextOnly) {
        dialog.setNameFilter("Text (*.txt)");
        dialog.setDefaultSuffix("txt");
    }
    if (options.startFolder) {
        dialog.setDirectory(toQt(options.startFolder->string()));
    }
    dialog.selectFile(toQt(options.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return fromQt(dialog.selectedFiles().front());
}

} // namespace loomia
