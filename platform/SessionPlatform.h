#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Which of Qt's window-system platforms the sidebar asks for. Docking (the
// dock window type and the reserved strip) exists only on X11, so under a
// Wayland session with XWayland the sidebar runs on xcb; a QT_QPA_PLATFORM
// the user set is left alone.
struct SessionPlatform
{
    // The value to give QT_QPA_PLATFORM; empty leaves Qt's own choice.
    QByteArray platform;
    // The sidebar will run on Wayland itself, where it cannot dock.
    bool dockingUnavailable = false;
};

SessionPlatform chooseSessionPlatform(const QProcessEnvironment& env);
