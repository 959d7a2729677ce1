#pragma once

#include "ui/browser/BrowserRows.h"

#include <QAbstractTableModel>

namespace loomia {

// The browser's rows as a table of Name, Size and Modified.  One row per
// entry, nothing made per row until a cell is painted.
class ArchiveRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, sizeColumn, modifiedColumn, columnCount_ };
    enum Role { directoryRole = Qt::UserRole + 1, pathRole };

    explicit ArchiveRowsModel(QObject* parent = nullptr);

    void setRows(BrowserRows rows);
    const BrowserRows& rows() const { return rows_; }
    // Header texts and the language of the size texts.
    void setTexts(const QStringList& headers, const QString& language);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BrowserRows rows_;
    QStringList headers_;
    QString language_;
};

} // namespace loomia
