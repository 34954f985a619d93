#pragma once

#include <QRect>

#include <cstdint>

class QWidget;

// Keeps a window at a screen edge: reserving a strip of the screen so that
// maximised windows stop beside it, and hiding it from taskbars and pagers.
class ScreenEdgeDock
{
public:
    virtual ~ScreenEdgeDock() = default;

    // False where the session offers no way to reserve screen space (no X11).
    virtual bool available() const = 0;
    // Before every show, while the native window exists and is not shown: no
    // taskbar or pager entry, on every desktop, above normal windows as last
    // asked by keepAbove. (Window managers forget these when a window hides.)
    virtual void prepare(QWidget* window) = 0;
    // Reserves width pixels along the right edge of monitor (a monitor's
    // geometry as the toolkit gives it), the monitor's full height.
    virtual void reserveRightEdge(QWidget* window, const QRect& monitor, int width) = 0;
    // Gives the reserved strip back.
    virtual void release(QWidget* window) = 0;
    // Above normal windows, or in the normal stacking order; shown or not.
    virtual void keepAbove(QWidget* window, bool above) = 0;
};

// A right-edge partial strut in physical pixels.
struct RightEdgeStrut
{
    std::uint32_t right = 0;
    std::uint32_t startY = 0;
    std::uint32_t endY = 0;

    bool operator==(const RightEdgeStrut&) const = default;
};

// Struts count from the edges of the whole X screen (the root window), not of
// a monitor: reserving width pixels at the right edge of monitor takes
// everything between the monitor's right edge and the root's right edge too.
// All values in physical pixels.
RightEdgeStrut rightEdgeStrut(int rootWidth, const QRect& monitor, int width);

// EWMH over Qt's own xcb connection: a dock window with a partial strut.
class X11ScreenEdgeDock : public ScreenEdgeDock
{
public:
    X11ScreenEdgeDock();
    ~X11ScreenEdgeDock() override;
    bool available() const override;
    void prepare(QWidget* window) override;
    void reserveRightEdge(QWidget* window, const QRect& monitor, int width) override;
    void release(QWidget* window) override;
    void keepAbove(QWidget* window, bool above) override;

private:
    struct Atoms;
    bool isMapped(std::uint32_t window) const;
    void writeState(std::uint32_t window) const;

    Atoms* m_atoms = nullptr;
    bool m_above = false;
};
