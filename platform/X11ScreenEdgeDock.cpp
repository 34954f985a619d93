/*
 * Implements ScreenEdgeDock with EWMH properties, using xcb-ewmh on the xcb connection Qt already
 * has open. The constructor interns the EWMH atoms once. When there is no X11 connection or
 * interning fails, m_atoms stays null, and every call then does nothing except that keepAbove
 * still records its choice. prepare writes the dock type, the state list and the all-desktops
 * property. reserveRightEdge converts the monitor to physical pixels and writes the strut, and
 * release writes an empty strut. Each call flushes so the window manager sees the change without
 * waiting for Qt's next flush.
 */
#include "platform/ScreenEdgeDock.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

struct X11ScreenEdgeDock::Atoms
{
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t ewmh = {};
};

namespace {

xcb_connection_t* qtConnection()
{
    // Before the application object exists, qGuiApp is null and no connection is returned.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Under the offscreen platform the interface exists but has no connection.
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t windowOf(QWidget* window)
{
    return static_cast<xcb_window_t>(window->winId());
}

} // namespace

RightEdgeStrut rightEdgeStrut(int rootWidth, const QRect& monitor, int width)
{
    const int monitorRight = monitor.x() + monitor.width();
    RightEdgeStrut strut;
    // For example, with a root width of 3840, a monitor at x 0 with width 1920 and a width of 300,
    // right is 3840 - 1920 + 300 = 2220. The result is clamped to between 0 and the root width.
    strut.right = static_cast<std::uint32_t>(
        std::clamp(rootWidth - monitorRight + width, 0, std::max(rootWidth, 0)));
    strut.startY = static_cast<std::uint32_t>(std::max(monitor.y(), 0));
    // The end row is inclusive, so a monitor at y 0 with height 1080 gives rows 0 to 1079.
    strut.endY = static_cast<std::uint32_t>(std::max(monitor.y() + monitor.height() - 1, 0));
    return strut;
}

X11ScreenEdgeDock::X11ScreenEdgeDock()
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    m_atoms = new Atoms;
    m_atoms->connection = connection;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &m_atoms->ewmh);
    // If any atom reply fails, the half-made atoms are freed and the dock reports itself
    // unavailable.
    if (!xcb_ewmh_init_atoms_replies(&m_atoms->ewmh, cookies, nullptr)) {
        delete m_atoms;
        m_atoms = nullptr;
    }
}

X11ScreenEdgeDock::~X11ScreenEdgeDock()
{
    if (m_atoms) {
        // The wipe frees what xcb-ewmh allocated inside ewmh before the struct itself is deleted.
        xcb_ewmh_connection_wipe(&m_atoms->ewmh);
        delete m_atoms;
    }
}

bool X11ScreenEdgeDock::available() const
{
    return m_atoms != nullptr;
}

bool X11ScreenEdgeDock::isMapped(std::uint32_t window) const
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        m_atoms->connection, xcb_get_window_attributes(m_atoms->connection, window), nullptr);
    // A failed request (a null reply) counts as unmapped.
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

void X11ScreenEdgeDock::writeState(std::uint32_t window) const
{
    // Only on a window that is not mapped: the window manager reads the
    // property when it maps the window and ignores changes to it afterwards.
    std::vector<xcb_atom_t> states = {m_atoms->ewmh._NET_WM_STATE_SKIP_TASKBAR,
                                      m_atoms->ewmh._NET_WM_STATE_SKIP_PAGER};
    if (m_above)
        states.push_back(m_atoms->ewmh._NET_WM_STATE_ABOVE);
    // This replaces the whole _NET_WM_STATE list, so ABOVE is left out when m_above is false.
    xcb_ewmh_set_wm_state(&m_atoms->ewmh, window, static_cast<uint32_t>(states.size()),
                          states.data());
}

void X11ScreenEdgeDock::prepare(QWidget* window)
{
    if (!m_atoms)
        return;
    const xcb_window_t id = windowOf(window);
    xcb_atom_t type = m_atoms->ewmh._NET_WM_WINDOW_TYPE_DOCK;
    xcb_ewmh_set_wm_window_type(&m_atoms->ewmh, id, 1, &type);
    writeState(id);
    // On every desktop.
    xcb_ewmh_set_wm_desktop(&m_atoms->ewmh, id, 0xFFFFFFFF);
    xcb_flush(m_atoms->connection);
}

void X11ScreenEdgeDock::reserveRightEdge(QWidget* window, const QRect& monitor, int width)
{
    if (!m_atoms)
        return;
    const xcb_window_t id = windowOf(window);
    xcb_get_geometry_reply_t* root = xcb_get_geometry_reply(
        m_atoms->connection, xcb_get_geometry(m_atoms->connection, m_atoms->ewmh.screens[0]->root),
        nullptr);
    if (!root)
        return;
    const int rootWidth = root->width;
    std::free(root);
    // The toolkit keeps a monitor's top left in physical pixels and scales
    // only its size.
    const qreal ratio = window->devicePixelRatioF();
    const auto pixels = [ratio](int value) {
        return static_cast<int>(std::lround(value * ratio));
    };
    // For example, with a ratio of 2, a monitor at (1920, 0) with size 960x540 becomes 1920x1080
    // at (1920, 0), and a width of 150 becomes 300.
    const QRect physical(monitor.topLeft(),
                         QSize(pixels(monitor.width()), pixels(monitor.height())));
    const RightEdgeStrut reserved = rightEdgeStrut(rootWidth, physical, pixels(width));
    xcb_ewmh_wm_strut_partial_t strut = {};
    strut.right = reserved.right;
    strut.right_start_y = reserved.startY;
    strut.right_end_y = reserved.endY;
    xcb_ewmh_set_wm_strut_partial(&m_atoms->ewmh, id, strut);
    // The older, whole-height _NET_WM_STRUT is also written, for window managers that don't read
    // the partial one.
    xcb_ewmh_set_wm_strut(&m_atoms->ewmh, id, 0, strut.right, 0, 0);
    xcb_flush(m_atoms->connection);
}

void X11ScreenEdgeDock::release(QWidget* window)
{
    if (!m_atoms)
        return;
    const xcb_window_t id = windowOf(window);
    xcb_ewmh_wm_strut_partial_t none = {};
    // An all-zero strut reserves nothing, and both strut properties are cleared.
    xcb_ewmh_set_wm_strut_partial(&m_atoms->ewmh, id, none);
    xcb_ewmh_set_wm_strut(&m_atoms->ewmh, id, 0, 0, 0, 0);
    xcb_flush(m_atoms->connection);
}

void X11ScreenEdgeDock::keepAbove(QWidget* window, bool above)
{
    // The choice is stored before the availability check, so later calls to prepare write it into
    // the state list.
    m_above = above;
    if (!m_atoms)
        return;
    // Directly, not through the toolkit's stay-on-top flag: changing that
    // makes the toolkit write its own window type over the dock type.
    const xcb_window_t id = windowOf(window);
    // A mapped window's state can only change through a client message to the window manager. An
    // unmapped one gets the property, which is read when the window is mapped.
    if (isMapped(id))
        xcb_ewmh_request_change_wm_state(
            &m_atoms->ewmh, 0, id, above ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
            m_atoms->ewmh._NET_WM_STATE_ABOVE, 0, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    else
        writeState(id);
    xcb_flush(m_atoms->connection);
}
