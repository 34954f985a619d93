/*
 * Keeps the tray menu's index item in step with the indexer's files. Each time the menu is about
 * to open, refresh combines the pause flag from the parameter file with the activity from the
 * status file. Toggling the item flips that flag in the parameter file and then refreshes again.
 */
#include "app/IndexTrayItem.h"

#include "core/SidebarServices.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexStatus.h"
#include "indexer/IndexerPaths.h"
#include "shell/SidebarTray.h"

IndexTrayItem::IndexTrayItem(SidebarTray& tray, SidebarServices& services, QString parameterPath,
                             QString statusPath)
    : QObject(&tray), m_tray(tray), m_services(services), m_parameterPath(std::move(parameterPath)),
      m_statusPath(std::move(statusPath))
{
    // Read just before the menu opens, so the item is current without polling.
    connect(&tray, &SidebarTray::menuAboutToShow, this, &IndexTrayItem::refresh);
    connect(&tray, &SidebarTray::indexPauseToggled, this, &IndexTrayItem::togglePause);
    refresh();
}

QString IndexTrayItem::parameterPath() const
{
    return m_parameterPath.isEmpty() ? IndexerPaths::parameterFilePath() : m_parameterPath;
}

QString IndexTrayItem::statusPath() const
{
    return m_statusPath.isEmpty() ? IndexerPaths::statusFilePath() : m_statusPath;
}

void IndexTrayItem::refresh()
{
    // The file says what the user asked; the status may lag it by 2 s.
    const bool paused = IndexParameters::load(parameterPath()).paused;
    const auto status = IndexStatus::read(statusPath());
    QString activity = status ? status->activity() : QStringLiteral("Not running");
    // A pause the user asked for wins over whatever activity the status file still reports.
    if (paused)
        activity = QStringLiteral("Paused");
    m_tray.setIndexItem(QStringLiteral("Pause indexing (%1)").arg(activity), paused);
}

void IndexTrayItem::togglePause()
{
    // Read anew from the file rather than cached, so a change saved in the settings dialog is
    // toggled from its real state.
    IndexParameters parameters = IndexParameters::load(parameterPath());
    parameters.paused = !parameters.paused;
    QString error;
    // When the write fails, the balloon reports it, and the refresh that follows shows the flag
    // that is still unchanged in the file.
    if (!IndexParameters::saveCatalog(parameterPath(), parameters, &error))
        m_services.ShowBaloon(
            QStringLiteral("Error!"),
            QStringLiteral("Indexing could not be %1: %2")
                .arg(parameters.paused ? QStringLiteral("paused") : QStringLiteral("resumed"),
                     error),
            SidebarServices::Error, 15);
    refresh();
}
