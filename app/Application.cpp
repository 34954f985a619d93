#include "app/Application.h"

#include "app/AppLog.h"
#include "app/Autostart.h"
#include "app/SidebarAssembly.h"
#include "app/UserFileLayout.h"
#include "core/ApplicationId.h"
#include "core/LFGlobals.h"
#include "core/SettingsStore.h"
#include "indexer/IndexerSupervisor.h"
#include "look/Artwork.h"
#include "look/SidebarStyle.h"
#include "platform/InstanceBusName.h"
#include "platform/InstanceLock.h"
#include "platform/SessionPlatform.h"
#include "platform/SystemInfo.h"
#include "platform/TerminationSignals.h"
#include "shell/DesktopServices.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QIcon>

int runLanternfly(int& argc, char** argv, const SystemInfo& system)
{
    // Docking needs X11: under Wayland the sidebar goes through XWayland when
    // there is one. Only for this process: programs it opens keep the session's choice.
    const SessionPlatform session = chooseSessionPlatform(QProcessEnvironment::systemEnvironment());
    if (!session.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", session.platform);
    QApplication application(argc, argv);
    if (!session.platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("lanternfly-desktop"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lanternfly Desktop"));
    QApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // The sidebar hides instead of closing; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before anything draws: the pictures live with the rest of the data.
    const UserFileLayout files = UserFileLayout::forExecutable(system.executablePath());
    Artwork::setFolder(files.dataFolder() + QStringLiteral("art"));
    // The installed icon theme's picture when there is one, else the tray's own.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QString::fromLatin1(kApplicationId), Artwork::trayIcon()));
    QApplication::setStyle(new SidebarStyle);
    SidebarStyle::installFontSubstitutes();
    SidebarStyle::applySkin();

    InstanceLock lock(InstanceLock::defaultPath());
    switch (lock.tryAcquire()) {
    case InstanceLock::Result::Acquired:
        qCInfo(lcApp).noquote() << "instance lock:" << lock.path();
        qCInfo(lcApp).noquote() << "data:" << files.dataFolder()
                                << "settings:" << files.settingsFile();
        break;
    case InstanceLock::Result::HeldElsewhere: {
        // The running sidebar may be hidden with no tray icon to bring it back.
        QString error;
        if (InstanceBusName::askRunningInstanceToShow(10000, &error))
            qCInfo(lcApp) << "already running: asked the running sidebar to show itself";
        else
            qCWarning(lcApp).noquote()
                << "already running; the running sidebar could not be asked to show itself:"
                << error;
        return 0;
    }
    case InstanceLock::Result::Unavailable:
        // Better two sidebars than none.
        qCWarning(lcApp).noquote()
            << "cannot take the instance lock" << lock.path() << "-" << lock.error();
        break;
    }

    const int version = system.osMajorVersion();
    if (version != 5 && version != 6)
        return 0;

    // Taken before any window shows: a request to end that arrives while the
    // sidebar starts waits in the pipe and is answered once the loop runs.
    TerminationSignals terminationSignals;

    LFGlobals globals;
    // The long-lived windows in their order; the sidebar shows itself first.
    SidebarAssembly sidebar(globals, system, files.settingsFile(), {}, [&] {
        // Written anew at every start so that it follows a moved program.
        Autostart::apply(globals.RunWhithWindows, system.executablePath());
        sidebar.window().show();
    });
    // The indexing service behind desktop search runs beside the sidebar, in its own process.
    IndexerSupervisor indexerSupervisor(IndexerSupervisor::programBeside(system.executablePath()));
    indexerSupervisor.start();

    MainForm& window = sidebar.window();
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &window,
                     [&window](int signalNumber) {
                         qCInfo(lcApp) << "ending on signal" << signalNumber;
                         window.CloseApp();
                     });

    // From here on a second start, or a key bound on the desktop, reaches the sidebar.
    InstanceBusName busName({[&window] { window.ShowApp(); }, [&window] { window.HideApp(); },
                             [&window] { window.ToggleApp(); },
                             [&sidebar] {
                                 sidebar.FocusSearch();
                             }});
    QString busError;
    if (busName.claim(&busError))
        qCInfo(lcApp) << "on the session bus as" << kApplicationId;
    else
        qCWarning(lcApp).noquote()
            << "not on the session bus, so a second start cannot show the sidebar:" << busError;

    if (session.dockingUnavailable) {
        const QString text = QStringLiteral(
            "Docking at the screen edge needs X11 (XWayland); the sidebar floats instead.");
        qCWarning(lcApp).noquote() << text;
        sidebar.services().ShowBaloon(QStringLiteral("Lanternfly Desktop"), text,
                                      SidebarServices::Information, 10);
    }

    const int status = QApplication::exec();
    sidebar.FormDestroy();
    // Balloons raised during the exit steps are queued; let them out.
    QCoreApplication::processEvents();
    sidebar.services().drainNotices(2000);
    return status;
}
