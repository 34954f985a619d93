/*
 * Builds the Index group on the Search tab and moves its values between the widgets and the
 * indexer's parameter file. load fills the widgets and keeps what it read in m_loaded; chosen
 * overlays the widgets on that copy, and save writes it only when one of the four edited fields
 * differs, then takes it as the new baseline. A one-second timer re-reads the status file, but
 * only between showEvent and hideEvent.
 */
#include "app/IndexSettingsGroup.h"

#include "indexer/IndexStatus.h"
#include "indexer/IndexerPaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the object name that the settings dialog's layout log and scripts find the control by.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Example: "*.tmp; ;node_modules " gives ["*.tmp", "node_modules"]; empty and blank parts are
// dropped and each pattern is trimmed.
QStringList patternsOf(const QString& text)
{
    QStringList patterns;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            patterns << part.trimmed();
    return patterns;
}

} // namespace

IndexSettingsGroup::IndexSettingsGroup(FolderChooser chooseFolder, QString parameterPath,
                                       QString statusPath, QWidget* parent)
    : QGroupBox(QStringLiteral(" Index "), parent), m_chooseFolder(std::move(chooseFolder)),
      m_parameterPath(std::move(parameterPath)), m_statusPath(std::move(statusPath)),
      m_folders(named(new QListWidget, "IndexFolders")),
      m_add(named(new QPushButton(QStringLiteral("Add…")), "AddFolder")),
      m_remove(named(new QPushButton(QStringLiteral("Remove")), "RemoveFolder")),
      m_exclude(named(new QLineEdit, "ExcludeEdit")),
      m_pause(named(new QCheckBox(QStringLiteral("Pause indexing")), "PauseCheck")),
      m_battery(named(new QCheckBox(QStringLiteral("Pause on battery")), "BatteryCheck")),
      m_status(named(new QLabel, "IndexStatus"))
{
    setObjectName(QStringLiteral("IndexGroup"));
    // With no chooser given, the desktop's folder dialog opens at the home folder.
    if (!m_chooseFolder)
        m_chooseFolder = [](QWidget* dialogParent) {
            return QFileDialog::getExistingDirectory(
                dialogParent, QStringLiteral("Folder to index"), QDir::homePath());
        };
    m_folders->setAccessibleName(QStringLiteral("Folders to index"));
    m_folders->setFixedHeight(58);
    m_folders->setTextElideMode(Qt::ElideMiddle);
    m_exclude->setAccessibleName(QStringLiteral("Names to leave out"));
    m_exclude->setPlaceholderText(QStringLiteral("*.tmp; node_modules"));
    m_exclude->setToolTip(QStringLiteral("Names of files and folders not indexed: wildcards "
                                         "separated by ';'"));
    m_battery->setToolTip(QStringLiteral("While the computer runs on battery, full passes wait "
                                         "for mains power; files you save are still indexed"));
    // The summary comes from a file the service writes, so it is shown as text and never as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    // Ignored width stops a long status line from widening the group.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("Folders:")), 0, 0, Qt::AlignTop);
    grid->addWidget(m_folders, 0, 1);
    grid->addLayout(buttons, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Leave out:")), 1, 0);
    grid->addWidget(m_exclude, 1, 1, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_pause);
    checks->addWidget(m_battery);
    checks->addStretch();
    grid->addLayout(checks, 2, 0, 1, 3);
    grid->addWidget(m_status, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_add, &QPushButton::clicked, this, &IndexSettingsGroup::addFolder);
    // Deletes the selected item, which also takes it out of the list; with no selection the item
    // is null and nothing happens.
    connect(m_remove, &QPushButton::clicked, this, [this] { delete m_folders->currentItem(); });
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &IndexSettingsGroup::refreshStatus);
}

QString IndexSettingsGroup::parameterPath() const
{
    // Resolved on each call, so an empty path follows the environment as it stands at that moment.
    return m_parameterPath.isEmpty() ? IndexerPaths::parameterFilePath() : m_parameterPath;
}

QString IndexSettingsGroup::statusPath() const
{
    return m_statusPath.isEmpty() ? IndexerPaths::statusFilePath() : m_statusPath;
}

void IndexSettingsGroup::load()
{
    // m_loaded is both the baseline that save compares against and the carrier of every field this
    // group does not edit.
    m_loaded = IndexParameters::load(parameterPath());
    m_folders->clear();
    m_folders->addItems(m_loaded.folders);
    // Joined with "; ", which patternsOf splits and trims back into the same list.
    m_exclude->setText(m_loaded.excludePatterns.join(QStringLiteral("; ")));
    m_pause->setChecked(m_loaded.paused);
    m_battery->setChecked(m_loaded.pauseOnBattery);
    refreshStatus();
}

void IndexSettingsGroup::addFolder()
{
    // A cancelled dialog gives an empty string, which cleanPath leaves empty.
    const QString folder = QDir::cleanPath(m_chooseFolder(window()));
    if (folder.isEmpty() || folder == u".")
        return;
    // Folders= separates folders by ';': such a name cannot be kept there.
    if (folder.contains(u';')) {
        QMessageBox::information(window(), QStringLiteral("Lanternfly Desktop"),
                                 QStringLiteral("A folder whose name holds ';' cannot be "
                                                "indexed:\n%1")
                                     .arg(folder));
        return;
    }
    // A folder already listed is not added a second time.
    if (m_folders->findItems(folder, Qt::MatchExactly).isEmpty())
        m_folders->addItem(folder);
    m_folders->setCurrentRow(m_folders->count() - 1);
}

IndexParameters IndexSettingsGroup::chosen() const
{
    // Starting from the loaded values keeps the parameters this group shows no control for.
    IndexParameters parameters = m_loaded;
    parameters.folders.clear();
    for (int row = 0; row < m_folders->count(); ++row)
        parameters.folders << m_folders->item(row)->text();
    parameters.excludePatterns = patternsOf(m_exclude->text());
    parameters.paused = m_pause->isChecked();
    parameters.pauseOnBattery = m_battery->isChecked();
    return parameters;
}

bool IndexSettingsGroup::save(QString* error)
{
    const IndexParameters parameters = chosen();
    // Unchanged: the service need not read its file again.
    if (parameters.folders == m_loaded.folders &&
        parameters.excludePatterns == m_loaded.excludePatterns &&
        parameters.paused == m_loaded.paused &&
        parameters.pauseOnBattery == m_loaded.pauseOnBattery)
        return true;
    // On failure m_loaded stays as it was, so the next save tries the same changes again.
    if (!IndexParameters::saveCatalog(parameterPath(), parameters, error))
        return false;
    m_loaded = parameters;
    return true;
}

void IndexSettingsGroup::refreshStatus()
{
    const auto status = IndexStatus::read(statusPath());
    // No status read means the service is taken as not running.
    m_status->setText(status ? status->summary()
                             : QStringLiteral("The indexing service is not running"));
}

void IndexSettingsGroup::showEvent(QShowEvent* event)
{
    // Refreshed at once so the line is not up to a second stale when the group appears.
    refreshStatus();
    m_statusTimer.start();
    QGroupBox::showEvent(event);
}

void IndexSettingsGroup::hideEvent(QHideEvent* event)
{
    // No status reads while the group is hidden.
    m_statusTimer.stop();
    QGroupBox::hideEvent(event);
}
