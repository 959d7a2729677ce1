/*
 * Coalesces observer announcements into one queued changed signal. Each announcement adds its
 * property to pending_, and only the first one in a batch queues deliver. Deliver clears the flag,
 * takes the collected set and emits it.
 */
#include "ui/binding/ModelBinding.h"

#include "model/ArchiveModel.h"

#include <utility>

namespace loomia {

ModelBinding::ModelBinding(ObserverList& observers, std::shared_ptr<const void> owner, QObject* parent)
    : QObject(parent), observers_(observers), owner_(std::move(owner)) {
    observation_ = observers_.observe([this](const PublishedProperty& property) {
        pending_.insert(property);
        if (!scheduled_) {
            scheduled_ = true;
            QMetaObject::invokeMethod(this, &ModelBinding::deliver, Qt::QueuedConnection);
        }
    });
}

ModelBinding::ModelBinding(const std::shared_ptr<ArchiveModel>& model, QObject* parent)
    : ModelBinding(model->observers(), model, parent) {}

ModelBinding::~ModelBinding() {
    observers_.unobserve(observation_);
}

void ModelBinding::deliver() {
    scheduled_ = false;
    // The set is swapped out before the emit, so announcements raised by connected slots start a
    // fresh batch instead of joining this one.
    const ChangedProperties delivered = std::exchange(pending_, {});
    Q_EMIT changed(delivered);
}

} // namespace loomia
