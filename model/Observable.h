#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>

namespace loomia {

// One published property of one observable object, as its observers learn
// of it: its identity is its address, so a view filters changes by the
// property itself (a renamed property no longer compiles) rather than by a
// name nothing checks.  The name stays for logs and tests; a property
// converts to it.
class PublishedProperty {
public:
    explicit constexpr PublishedProperty(std::string_view name) : name_(name) {}
    PublishedProperty(const PublishedProperty&) = delete;
    PublishedProperty& operator=(const PublishedProperty&) = delete;

    std::string_view name() const { return name_; }
    operator std::string_view() const { return name_; }

protected:
    ~PublishedProperty() = default;

private:
    std::string_view name_;
};

// The list of observers of one observable object.  Each published property
// announces itself here before its new value is stored, so an observer sees
// the old value and learns which property is about to change.  Main thread
// only, like the objects that hold it.
class ObserverList {
public:
    using Observer = std::function<void(const PublishedProperty& property)>;

    std::size_t observe(Observer observer) {
        observers_.push_back(Entry{++lastId_, std::move(observer)});
        return lastId_;
    }
    void unobserve(std::size_t id) {
        if (announcing_ > 0) {
            // Perhaps being told right now: it hears nothing more, and goes
            // (with the function that may still be running) when the telling
            // ends.
            for (Entry& entry : observers_) {
                if (entry.id == id) {
                    entry.gone = true;
                    anyGone_ = true;
                }
            }
            return;
        }
        std::erase_if(observers_, [id](const Entry& entry) { return entry.id == id; });
    }
    // Announcements come by the ten thousand a second while a tool reports
    // every line, so the observers are told in place, without a copy.  One
    // may unobserve itself (or another) while being told; one added then
    // hears the next announcement.
    void announce(const PublishedProperty& property) const {
        const Telling telling(*this);
        const std::size_t count = observers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!observers_[i].gone) {
                observers_[i].observer(property);
            }
        }
    }

private:
    struct Entry {
        std::size_t id;
        Observer observer;
        bool gone = false;
    };
    // Counts the announcements under way and, when the outermost ends,
    // removes the observers that went meanwhile.
    struct Telling {
        explicit Telling(const ObserverList& list) : list_(list) { ++list_.announcing_; }
        ~Telling() {
            if (--list_.announcing_ == 0 && std::exchange(list_.anyGone_, false)) {
                std::erase_if(list_.observers_, [](const Entry& entry) { return entry.gone; });
            }
        }
        Telling(const Telling&) = delete;
        Telling& operator=(const Telling&) = delete;
        const ObserverList& list_;
    };

    // A deque: adding an observer while another is told moves no element.
    mutable std::deque<Entry> observers_;
    mutable int announcing_ = 0;
    mutable bool anyGone_ = false;
    std::size_t lastId_ = 0;
};

// A property whose value lives elsewhere (behind a getter of its owner): it
// only announces the change its owner is about to make.
class AnnouncedProperty final : public PublishedProperty {
public:
    AnnouncedProperty(ObserverList& observers, std::string_view name)
        : PublishedProperty(name), observers_(observers) {}

    void announce() const { observers_.announce(*this); }

private:
    ObserverList& observers_;
};

// A published property: every set announces the change first, also when
// the value stays the same, then stores it, then runs the property's own
// side effect (given the value it replaced).
template <class T> class Published final : public PublishedProperty {
public:
    using DidSet = std::function<void(const T& old)>;

    Published(ObserverList& observers, std::string_view name, T initial, DidSet didSet = {})
        : PublishedProperty(name), observers_(observers), value_(std::move(initial)),
          didSet_(std::move(didSet)) {}

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    void set(T value) {
        observers_.announce(*this);
        if (!didSet_) {
            value_ = std::move(value);
            return;
        }
        const T old = std::exchange(value_, std::move(value));
        didSet_(old);
    }

    // Announces, then changes the stored value in place, for values too big
    // to copy on every change (the job log).  The side effect does not run:
    // the caller keeps whatever it guards up to date itself.
    template <class Change> void modify(Change&& change) {
        observers_.announce(*this);
        std::forward<Change>(change)(value_);
    }

private:
    ObserverList& observers_;
    T value_;
    DidSet didSet_;
};

} // namespace loomia
