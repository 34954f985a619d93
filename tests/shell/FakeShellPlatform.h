#pragma once

#include "app/SidebarAssembly.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/ScreenEdgeDock.h"
#include "platform/UrlOpener.h"
#include "platform/UserFolders.h"
#include "tests/support/FakeClock.h"

#include <QStringList>

// Records what the sidebar asked of the desktop.
struct FakeShellPlatform
{
    struct Dock : ScreenEdgeDock
    {
        bool available() const override { return true; }
        void prepare(QWidget*) override { calls << "prepare"; }
        void reserveRightEdge(QWidget*, const QRect& screen, int width) override
        {
            calls << QStringLiteral("reserve %1 of %2").arg(width).arg(screen.width());
        }
        void release(QWidget*) override { calls << "release"; }
        void keepAbove(QWidget*, bool above) override { calls << (above ? "above" : "normal"); }
        QStringList calls;
    };
    struct RecordingNotifier : Notifier
    {
        void notify(const QString& title, const QString& text, int icon, int timeoutMs,
                    std::function<void()> undelivered) override
        {
            shown << QStringLiteral("%1|%2|%3|%4").arg(title, text).arg(icon).arg(timeoutMs);
            if (!serviceRunning && undelivered)
                undelivered();
        }
        QStringList shown;
        bool serviceRunning = true;
    };
    struct Opener : UrlOpener
    {
        void open(const QString& address) override { opened << address; }
        QStringList opened;
    };
    // The user has no pictures folder: the slideshow finds nothing.
    struct NoPictures : UserFolders
    {
        QString picturesFolder() const override { return {}; }
    };

    // The results server takes any free port, so tests can run side by side.
    SidebarPlatform platform()
    {
        return {&dock, &notifier, &opener, &clock, &folders, 0, [this] {
                    return trayHost;
                }};
    }
    // Offscreen there is never a tray; tests may pretend one.
    bool trayHost = false;

    Dock dock;
    RecordingNotifier notifier;
    Opener opener;
    FakeClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 5))};
    NoPictures folders;
};
