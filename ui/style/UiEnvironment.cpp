/*
 * Decides whether the interface should drop translucency and animations. current() returns the
 * override when one is set. Otherwise it returns the result of detect(), taken on the first call
 * without an override and kept for the process. detect() asks the X server for a compositing
 * manager and the Qt style for its animation duration.
 */
#include "ui/style/UiEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>

#if defined(LOOMIA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

namespace loomia {

namespace {

std::optional<UiEnvironment>& overridden() {
    static std::optional<UiEnvironment> value;
    return value;
}

// Translucent windows need a compositing manager on X11: one owns the
// selection _NET_WM_CM_S<screen>.  Wayland always composites.
bool translucencyUnavailable() {
    const QString platform = QGuiApplication::platformName();
#if defined(LOOMIA_HAVE_XCB)
    if (platform == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) {
            return true;
        }
        int screen = 0;
        // Takes the screen number after the last dot of DISPLAY only when a colon comes before
        // that dot: ":0.1" gives screen 1, while "host.lan:0" and a missing variable keep screen
        // 0.
        if (const char* display = std::getenv("DISPLAY")) {
            const std::string text = display;
            const auto dot = text.rfind('.');
            if (dot != std::string::npos && text.find(':') < dot) {
                screen = std::atoi(text.c_str() + dot + 1);
            }
        }
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (!atom) {
            return true;
        }
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        const bool composited = owner && owner->owner != XCB_NONE;
        // xcb replies are allocated with malloc and belong to the caller; freeing a null owner
        // reply does nothing.
        std::free(owner);
        std::free(atom);
        return !composited;
    }
#endif
    // Built without XCB support, the xcb platform counts as lacking a compositor; every other
    // platform counts as compositing.
    return platform == QLatin1String("xcb");
}

bool animationsOff() {
    const QStyle* style = QApplication::style();
    // A zero animation duration from the style means motion is reduced; with no style, animations
    // count as on.
    return style && style->styleHint(QStyle::SH_Widget_Animation_Duration) == 0;
}

} // namespace

UiEnvironment UiEnvironment::current() {
    if (overridden()) {
        return *overridden();
    }
    static const UiEnvironment detected = detect();
    return detected;
}

void UiEnvironment::override(std::optional<UiEnvironment> environment) {
    overridden() = environment;
}

UiEnvironment UiEnvironment::detect() {
    UiEnvironment environment;
    environment.reduceTransparency = translucencyUnavailable();
    environment.reduceMotion = animationsOff();
    return environment;
}

} // namespace loomia
