#include "platform/key_state.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(QUORVEL_HAVE_XKB)
#include <QGuiApplication>

#include <X11/XKBlib.h> // after Qt: Xlib defines macros such as None and Bool

namespace {

bool x11CapsLockOn(Display *display)
{
    // Keyboard maps name their indicators; the one of "Caps Lock" is usually, not always, bit 0.
    const Atom capsName = XInternAtom(display, "Caps Lock", True);
    Bool on = False;
    if (capsName != None && XkbGetNamedIndicator(display, capsName, nullptr, &on, nullptr, nullptr))
        return on;
    unsigned int states = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &states) != Success)
        return false;
    return states & 1u;
}

} // namespace
#endif

bool capsLockOn()
{
#if defined(_WIN32)
    return GetKeyState(VK_CAPITAL) & 1;
#elif defined(QUORVEL_HAVE_XKB)
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    return display && x11CapsLockOn(display);
#else
    return false;
#endif
}
