#pragma once

#include "indexer/IndexParameters.h"

#include <QGroupBox>
#include <QString>
#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The index on the settings dialog's Search tab: the folders to index (added
// with a folder chooser), the names to leave out (wildcards separated by ';'
// as Exclude= takes them), "Pause indexing", pausing on battery, and a line
// telling what the service does now, read from its status file every second
// while it shows. Save writes [Catalog] of the indexer's parameter file,
// which the service reads again within 2 s.
class IndexSettingsGroup : public QGroupBox
{
    Q_OBJECT
public:
    // Asks the user for a folder; empty when none was chosen.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    // Empty chooser: the desktop's folder dialog. The files are the
    // service's own (IndexerPaths) unless given.
    explicit IndexSettingsGroup(FolderChooser chooseFolder = {}, QString parameterPath = {},
                                QString statusPath = {}, QWidget* parent = nullptr);

    // Takes the values from the parameter file.
    void load();
    // Writes what changed since load(); false with error set when the file
    // could not be written.
    bool save(QString* error);
    void refreshStatus();

    QListWidget* folders() const { return m_folders; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QLineEdit* excludeEdit() const { return m_exclude; }
    QCheckBox* pauseCheck() const { return m_pause; }
    QCheckBox* batteryCheck() const { return m_battery; }
    QLabel* statusLine() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addFolder();
    IndexParameters chosen() const;
    // The given files, or the service's own as the environment names them now.
    QString parameterPath() const;
    QString statusPath() const;

    FolderChooser m_chooseFolder;
    QString m_parameterPath;
    QString m_statusPath;
    IndexParameters m_loaded;
    QListWidget* m_folders;
    QPushButton* m_add;
    QPushButton* m_remove;
    QLineEdit* m_exclude;
    QCheckBox* m_pause;
    QCheckBox* m_battery;
    QLabel* m_status;
    QTimer m_statusTimer;
};
