#pragma once

#include "model/Observable.h"

#include <QObject>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace loomia {

class ArchiveModel;

// The properties that changed since the last refresh, known by identity:
// `changed.any({&model.files, &model.busy})`.
class ChangedProperties {
public:
    ChangedProperties() = default;
    ChangedProperties(std::initializer_list<const PublishedProperty*> properties) {
        for (const PublishedProperty* property : properties) {
            insert(*property);
        }
    }

    bool contains(const PublishedProperty& property) const {
        return std::find(properties_.begin(), properties_.end(), &property) != properties_.end();
    }
    bool any(std::initializer_list<const PublishedProperty*> properties) const {
        return std::any_of(properties.begin(), properties.end(),
                           [this](const PublishedProperty* property) { return contains(*property); });
    }
    // Once per announcement: a few dozen properties at most, so a plain
    // list is the cheapest set.
    void insert(const PublishedProperty& property) {
        if (!contains(property)) {
            properties_.push_back(&property);
        }
    }

private:
    std::vector<const PublishedProperty*> properties_;
};

// How a view observes an observable object (the archive model, the login
// settings, the update controller).  An observable announces a property
// before it stores the new value, so nothing may be read at that moment:
// the binding collects the properties announced during one turn of the event
// loop and emits `changed` once, on the next turn, when every value is in
// place.  Views re-read what they show then and never poll.
class ModelBinding final : public QObject {
    Q_OBJECT
public:
    // Observes `observers` for as long as the binding lives; `owner` keeps
    // the object that holds them alive as long.
    ModelBinding(ObserverList& observers, std::shared_ptr<const void> owner, QObject* parent = nullptr);
    explicit ModelBinding(const std::shared_ptr<ArchiveModel>& model, QObject* parent = nullptr);
    ~ModelBinding() override;
    ModelBinding(const ModelBinding&) = delete;
    ModelBinding& operator=(const ModelBinding&) = delete;

Q_SIGNALS:
    void changed(const loomia::ChangedProperties& properties);

private:
    void deliver();

    ObserverList& observers_;
    std::shared_ptr<const void> owner_;
    std::size_t observation_;
    ChangedProperties pending_;
    bool scheduled_ = false;
};

} // namespace loomia
