/*
 * Implements the test's X client on Xlib. The constructor installs a process-wide error handler
 * that only records the last error code, opens the display and listens for structure changes on
 * the root window. Each query clears lastError, makes its requests and treats a nonzero code
 * afterwards as failure; XSync makes the server's errors arrive before that check. takeEvents
 * drains the event queue and adds title-change interest on new windows, so that waitForWindow's
 * socket notifier wakes for them. Methods other than the constructor, destructor,
 * connectionNumber, takeEvents and findMappedTopLevel expect a connected probe.
 */
#include "x11probe.h"

// After Qt's headers: Xlib defines macros such as Bool, Status and None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window may vanish between two requests; Xlib's default handler would end the process.
int lastError = 0;

// Returning 0 lets Xlib go on; the code lands in the one lastError shared by every probe.
int recordError(Display *, XErrorEvent *event)
{
    lastError = event->error_code;
    return 0;
}

Display *dpy(void *display)
{
    return static_cast<Display *>(display);
}

// One channel of a pixel value, by the visual's mask for it, scaled to 8 bits.
int channel(unsigned long value, unsigned long mask)
{
    if (!mask)
        return 0;
    // Example: a 5-bit red mask 0xF800 gives shift 11 and maximum 31, so a channel value of 16
    // becomes 16 * 255 / 31 = 131 (integer division).
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return int(((value & mask) >> shift) * 255 / maximum);
}

} // namespace

X11Probe::X11Probe(const QByteArray &displayName)
{
    // Set before opening, so errors on this connection are recorded from the start.
    XSetErrorHandler(recordError);
    display = XOpenDisplay(displayName.constData());
    // New and newly mapped top-level windows wake a caller that waits on the socket.
    if (display)
        XSelectInput(dpy(display), DefaultRootWindow(dpy(display)), SubstructureNotifyMask);
}

X11Probe::~X11Probe()
{
    if (display)
        XCloseDisplay(dpy(display));
}

int X11Probe::connectionNumber() const
{
    return display ? ConnectionNumber(dpy(display)) : -1;
}

bool X11Probe::takeEvents()
{
    if (!display)
        return false;
    bool taken = false;
    // Reads what the socket holds, as well as what earlier replies brought along.
    while (XEventsQueued(dpy(display), QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(dpy(display), &event);
        // A title set after the window was created must wake the caller too.
        if (event.type == CreateNotify)
            XSelectInput(dpy(display), event.xcreatewindow.window, PropertyChangeMask);
        taken = true;
    }
    return taken;
}

QString X11Probe::title(WindowId window)
{
    // Reads at most 1024 32-bit units of the property; data that is not 8-bit, or a failed read,
    // yields an empty string.
    const auto readText = [this, window](const char *property) {
        const Atom name = XInternAtom(dpy(display), property, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        QString text;
        if (XGetWindowProperty(dpy(display), window, name, 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) == Success &&
            data) {
            if (format == 8)
                text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
            XFree(data);
        }
        return text;
    };
    const QString netName = readText("_NET_WM_NAME");
    // An empty _NET_WM_NAME falls back to WM_NAME.
    return netName.isEmpty() ? readText("WM_NAME") : netName;
}

X11Probe::WindowId X11Probe::findMappedTopLevel(const QString &wanted)
{
    if (!display)
        return 0;
    // Makes the server handle every earlier request first; the replies may queue events, which is
    // why waitForWindow calls takeEvents again.
    XSync(dpy(display), False);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy(display), DefaultRootWindow(dpy(display)), &root, &parent, &children,
                    &count))
        return 0;
    WindowId found = 0;
    // Stops at the first match, in the stacking order XQueryTree returns.
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A child may vanish after XQueryTree; reset per window so that only this window's error
        // counts.
        lastError = 0;
        if (!XGetWindowAttributes(dpy(display), children[i], &attributes) || lastError)
            continue;
        if (attributes.map_state == IsViewable && title(children[i]) == wanted)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

QRect X11Probe::geometry(WindowId window)
{
    XWindowAttributes attributes;
    lastError = 0;
    if (!XGetWindowAttributes(dpy(display), window, &attributes) || lastError)
        return QRect();
    int x = 0;
    int y = 0;
    Window child = 0;
    // Maps the window's origin to root coordinates; errors from this call are only seen after the
    // XSync below.
    XTranslateCoordinates(dpy(display), window, DefaultRootWindow(dpy(display)), 0, 0, &x, &y,
                          &child);
    XSync(dpy(display), False);
    if (lastError)
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}

X11Probe::SizeHints X11Probe::sizeHints(WindowId window)
{
    SizeHints result;
    XSizeHints hints;
    long supplied = 0;
    lastError = 0;
    // On failure the result keeps default-constructed, invalid sizes.
    if (!XGetWMNormalHints(dpy(display), window, &hints, &supplied) || lastError)
        return result;
    if (hints.flags & PMinSize)
        result.minimum = QSize(hints.min_width, hints.min_height);
    if (hints.flags & PMaxSize)
        result.maximum = QSize(hints.max_width, hints.max_height);
    return result;
}

bool X11Probe::requestClose(WindowId window)
{
    // Zeroed so that the unused data fields go out as 0.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy(display), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy(display), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    lastError = 0;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(dpy(display), window, False, NoEventMask, &event);
    XSync(dpy(display), False);
    return sent && !lastError;
}

bool X11Probe::pixel(WindowId window, const QPoint &position, QRgb *colour)
{
    lastError = 0;
    // A 1x1 image; a point outside the window makes the request fail and sets lastError.
    XImage *image =
            XGetImage(dpy(display), window, position.x(), position.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image || lastError)
        return false;
    const unsigned long value = XGetPixel(image, 0, 0);
    *colour = qRgb(channel(value, image->red_mask), channel(value, image->green_mask),
                   channel(value, image->blue_mask));
    XDestroyImage(image);
    return true;
}

void X11Probe::setResourceDatabase(const QByteArray &resources)
{
    // PropModeReplace swaps out the whole database; format 8 takes its length in bytes.
    XChangeProperty(dpy(display), DefaultRootWindow(dpy(display)), XA_RESOURCE_MANAGER, XA_STRING,
                    8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(resources.constData()),
                    int(resources.size()));
    XSync(dpy(display), False);
}

void X11Probe::setWorkArea(const QRect &area)
{
    Display *d = dpy(display);
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
    const long supported[] = {long(workArea)};
    // Replaces _NET_SUPPORTED with a list holding only _NET_WORKAREA.
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(supported), 1);
    // Format 32 properties are passed as longs, whatever their size on the wire.
    const long geometry[] = {area.x(), area.y(), area.width(), area.height()};
    // Four CARDINALs: x, y, width, height.
    XChangeProperty(d, DefaultRootWindow(d), workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(geometry), 4);
    // The properties are set before return, so a program started afterwards reads them.
    XSync(d, False);
}
