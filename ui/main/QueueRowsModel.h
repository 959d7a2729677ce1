#pragma once

#include "model/ArchiveQueueItem.h"

#include <QAbstractListModel>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

class ArchiveModel;

// The extract mode's queue as list rows: before a run the chosen files,
// numbered and waiting; then one row per queued archive with its state,
// message and output.  A change of one item changes its row only; the rows
// start over when the queue is replaced.
class QueueRowsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        // The position shown, counted from 1.
        std::int64_t number = 0;
        QString name;
        // None for a file waiting for the run.
        std::optional<ArchiveQueueItem::State> state;
        std::optional<std::filesystem::path> output;
        std::optional<std::string> message;
    };

    explicit QueueRowsModel(std::shared_ptr<ArchiveModel> model, QObject* parent = nullptr);

    // Takes the model's queue, or its files while the queue is empty.
    void refresh();
    const Row& row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The shown texts, in the interface language.
    QString stateText(const Row& row) const;
    QString messageText(const Row& row) const;
    QString revealText() const;
    // Whether the rows are the files waiting to be queued (no row has a state).
    bool waiting() const { return rows_.empty() || !rows_.front().state; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    // Rows gained or lost a message or an output, so their heights changed.
    void reshaped();

private:
    void reset(std::vector<Row> rows);
    // Changes the rows whose items changed; false when the queue is another one.
    bool follow(const std::vector<ArchiveQueueItem>& queue);

    std::shared_ptr<ArchiveModel> model_;
    std::vector<Row> rows_;
};

} // namespace loomia
