#ifndef X11PROBE_H
#define X11PROBE_H

// A small X client for tests of the real executable: it looks at the server the way a window
// manager or a screenshot tool would, and can ask a window to close. There is no window manager
// on the test server, so a top-level window's geometry is its client area.
//
// Xlib's headers stay inside x11probe.cpp: their macros clash with Qt's names.

#include <QByteArray>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

class X11Probe
{
public:
    using WindowId = unsigned long;

    explicit X11Probe(const QByteArray &displayName);
    ~X11Probe();
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    bool isConnected() const { return display != nullptr; }

    // The connection's socket: readable when the server has sent something, for example when
    // a window was created or mapped (the probe listens for both on the root window).
    int connectionNumber() const;
    // Reads and discards every event received so far. True when there was at least one, so
    // that the caller looks again at the windows before it waits for the socket.
    bool takeEvents();

    // The mapped child of the root window whose title (_NET_WM_NAME, else WM_NAME) is
    // `title`; 0 when there is none.
    WindowId findMappedTopLevel(const QString &title);

    // Position on the root window and size, in device pixels; a null rectangle on error.
    QRect geometry(WindowId window);

    struct SizeHints
    {
        QSize minimum;
        QSize maximum;
    };
    // The WM_NORMAL_HINTS minimum and maximum sizes; empty sizes when they are not set.
    SizeHints sizeHints(WindowId window);

    // Sends WM_DELETE_WINDOW, as a window manager does when the user closes the window.
    bool requestClose(WindowId window);

    // The colour of one pixel of the window, read back from the server.
    bool pixel(WindowId window, const QPoint &position, QRgb *colour);

    // Replaces the root window's resource database (RESOURCE_MANAGER), as xrdb does.
    void setResourceDatabase(const QByteArray &resources);

    // Announces a work area on the root window, as a window manager does that keeps room for
    // its panels (_NET_WORKAREA, listed in _NET_SUPPORTED). Qt takes it as the available area
    // of the screen.
    void setWorkArea(const QRect &area);

private:
    QString title(WindowId window);

    void *display = nullptr; // Display *
};

#endif // X11PROBE_H
