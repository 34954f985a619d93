#pragma once

#include <QObject>
#include <QString>

class SidebarServices;
class SidebarTray;

// The tray menu's index item: each time the menu opens it shows what the
// indexing service does (read from its status file) and whether it is
// paused; choosing it pauses or resumes the index through the parameter
// file, which the service reads again within 2 s.
class IndexTrayItem : public QObject
{
    Q_OBJECT
public:
    // Empty paths: the service's own files (IndexerPaths).
    IndexTrayItem(SidebarTray& tray, SidebarServices& services, QString parameterPath = {},
                  QString statusPath = {});

    void refresh();
    void togglePause();

private:
    QString parameterPath() const;
    QString statusPath() const;

    SidebarTray& m_tray;
    SidebarServices& m_services;
    QString m_parameterPath;
    QString m_statusPath;
};
