#pragma once

#include "model/Observable.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <memory>
#include <string_view>

namespace loomia {

class ArchiveModel;

// The names of the properties that changed since the last refresh.
class ChangedProperties {
public:
    ChangedProperties() = default;
    explicit ChangedProperties(QSet<QString> names) : names_(std::move(names)) {}

    bool contains(std::string_view name) const { return names_.contains(QString::fromUtf8(name)); }
    bool any(std::initializer_list<std::string_view> names) const {
        for (const std::string_view name : names) {
            if (contains(name)) {
                return true;
            }
        }
        return false;
    }
    const QSet<QString>& names() const { return names_; }

private:
    QSet<QString> names_;
};

// How a view observes an observable object (the archive model, the login
// settings, the update controller).  An observable announces a property
// before it stores the new value, so nothing may be read at that moment:
// the binding collects the names announced during one turn of the event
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
    QSet<QString> pending_;
    bool scheduled_ = false;
};

} // namespace loomia
