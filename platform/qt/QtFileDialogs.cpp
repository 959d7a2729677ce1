#include "platform/qt/QtFileDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace loomia {

namespace {

QString toQt(const std::string& text) {
    return QString::fromStdString(text);
}

std::filesystem::path fromQt(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// The entries the name field names (one path, or several names in quotes as
// the dialog writes a selection there), resolved against the shown folder;
// nothing unless every one of them exists.
QStringList typedEntries(const QFileDialog& dialog) {
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = field ? field->text().trimmed() : QString();
    QStringList names;
    if (text.startsWith(QLatin1Char('"'))) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch& match : quoted.globalMatch(text)) {
            names << match.captured(1);
        }
    } else if (!text.isEmpty()) {
        names << text;
    }
    QStringList entries;
    for (QString name : names) {
        if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
            name.replace(0, 1, QDir::homePath());
        }
        const QFileInfo entry(dialog.directory().absoluteFilePath(name));
        if (!entry.exists()) {
            return {};
        }
        entries << QDir::cleanPath(entry.absoluteFilePath());
    }
    return entries;
}

// Ends the dialog with what the name field names (typed, or written there
// by a selection), else the list's selection, else what the dialog holds.
void choose(QFileDialog& dialog) {
    QStringList chosen = typedEntries(dialog);
    auto* view = dialog.findChild<QAbstractItemView*>("listView");
    if (chosen.isEmpty() && view && view->selectionModel()) {
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            chosen << dialog.directory().absoluteFilePath(index.data().toString());
        }
    }
    if (chosen.isEmpty()) {
        chosen = dialog.selectedFiles();
    }
    dialog.setProperty("loomiaChosen", chosen);
    static_cast<QDialog&>(dialog).done(QDialog::Accepted);
}

// Typed entries reach the choice: the confirm button stays usable while the
// name field names existing entries (the dialog, set to choose folders,
// turns it off for a file), and Return in the name field chooses (the
// dialog's own Return handling there accepts folders only).  Return is taken
// from the field's signal, which also comes while its completion list holds
// the keyboard.
class ConfirmTypedEntries final : public QObject {
public:
    ConfirmTypedEntries(QFileDialog& dialog, QPushButton& confirm)
        : QObject(&confirm), dialog_(dialog), confirm_(confirm) {
        confirm.installEventFilter(this);
        if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // Connected after the dialog's own handlers, so these have the last word.
            connect(field, &QLineEdit::textChanged, this, [this] { enable(); });
            // The dialog's own handler may have ended it already (for a
            // folder); what the field names is the choice all the same.
            connect(field, &QLineEdit::returnPressed, this, [this] {
                if (!typedEntries(dialog_).isEmpty() || (dialog_.isVisible() && confirm_.isEnabled())) {
                    choose(dialog_);
                }
            });
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            enable();
        }
        return false;
    }

private:
    void enable() {
        if (!confirm_.isEnabled() && !typedEntries(dialog_).isEmpty()) {
            confirm_.setEnabled(true);
        }
    }

    QFileDialog& dialog_;
    QPushButton& confirm_;
};

// Qt's dialog offers either files or folders.  For both at once, its views
// are allowed to select anything and the confirm button chooses.  Set to
// folders, the dialog would label its name field "Directory:" and its type
// filter "Directories": both name what is offered instead.
void allowFilesAndFolders(QFileDialog& dialog, const QString& itemsName) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Name:"));
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types && !itemsName.isEmpty()) {
        types->clear();
        types->addItem(itemsName);
    }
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
    new ConfirmTypedEntries(dialog, *confirm); // owned by the button
    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { choose(dialog); });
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
        allowFilesAndFolders(dialog, toQt(options.itemsName));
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
