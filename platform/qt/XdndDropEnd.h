#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace loomia {

// Hears, while it lives, when a drop target tells this application that it
// has finished a drop (XdndFinished): which target (its window) and whether
// it took the drop; a target that stopped waiting for the data says no.  Qt
// deletes the drag then, but not always before the data it waited for is
// handed over; this says it at once.  Hears nothing off X11.
class XdndDropEnd final : public QAbstractNativeEventFilter {
public:
    using Finished = std::function<void(std::uint32_t target, bool accepted)>;
    explicit XdndDropEnd(Finished finished);
    XdndDropEnd(const XdndDropEnd&) = delete;
    XdndDropEnd& operator=(const XdndDropEnd&) = delete;
    ~XdndDropEnd() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Finished finished_;
    std::uint32_t atom_ = 0;
};

} // namespace loomia
