// A console test is not a JUCE application, so JUCE leaves Xlib's fatal default error handler
// in place; a bare Xvfb without a window manager then kills the process on harmless errors.
#include <X11/Xlib.h>

void installQuietXErrorHandler()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
