/*
 * Drives the scheduler window's import and export dialogs. Every dialog goes through m_runDialog,
 * so a test can answer them without showing anything, and import and export both first check that
 * a store was set. Import runs CalendarImport::importFile on each chosen or dropped file and
 * gathers the summaries and skip lines into one message box. It emits eventsChanged when anything
 * was imported or updated. Export asks first for the scope, then for a path, and calls
 * CalendarExport::exportFile with or without the shown range; the folder last used is remembered
 * for the next dialog.
 */
#include "organizer/CalendarTransfer.h"

#include "organizer/CalendarEvent.h"
#include "organizer/CalendarExport.h"
#include "organizer/CalendarImport.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("iCalendar files (*.ics *.ical *.ifb *.icalendar);;"
                                       "All files (*)");

bool isCalendarName(const QString& path)
{
    // Compared lower-cased, so "Work.ICS" counts as a calendar file.
    static const QStringList suffixes = {"ics", "ical", "ifb", "icalendar"};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

// Parented to the window, so it is deleted with it; the first dialog opens in the user's documents
// folder.
CalendarTransfer::CalendarTransfer(QWidget* window, const Clock& clock)
    : QObject(window), m_window(window), m_clock(clock),
      m_folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    setObjectName(QStringLiteral("CalendarTransfer"));
    m_runDialog = [](QDialog& dialog) {
        return dialog.exec();
    };
}

bool CalendarTransfer::databaseOpen()
{
    if (m_store)
        return true;
    report(tr("Reminder"), tr("The organizer database is not open."), QString(), true);
    return false;
}

void CalendarTransfer::report(const QString& title, const QString& text, const QString& details,
                              bool failed)
{
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("TransferReport"));
    // Plain text, so file names and messages are never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    m_runDialog(box);
}

void CalendarTransfer::importChosen()
{
    if (!databaseOpen())
        return;
    QFileDialog dialog(m_window, tr("Import Calendar"), m_folder, kFilter);
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several existing files may be chosen at once; a cancelled or empty choice leaves the
    // remembered folder as it was.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (m_runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_folder = dialog.directory().absolutePath();
    importFiles(dialog.selectedFiles());
}

void CalendarTransfer::importFiles(const QStringList& paths)
{
    if (paths.isEmpty() || !databaseOpen())
        return;
    QStringList summaries;
    QStringList details;
    bool failed = false;
    bool changed = false;
    {
        // A large calendar takes a moment.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const QString& path : paths) {
            const ImportReport result = CalendarImport::importFile(*m_store, path, m_clock.now());
            const QString name = QFileInfo(path).fileName();
            // File names prefix the lines only when several files were imported; a failed file's
            // error text is shown without a prefix.
            summaries << (paths.size() > 1 && result.error.isEmpty()
                              ? QStringLiteral("%1: %2").arg(name, result.summary())
                              : result.summary());
            failed = failed || !result.error.isEmpty();
            // Only imports and updates count as changes, so files whose events were all unchanged
            // or skipped do not emit eventsChanged.
            changed = changed || result.imported > 0 || result.updated > 0;
            for (const QString& line : result.skipped + result.notes)
                details << (paths.size() > 1 ? QStringLiteral("%1: %2").arg(name, line) : line);
        }
        QApplication::restoreOverrideCursor();
    }
    if (changed)
        emit eventsChanged();
    report(tr("Import"), summaries.join(QLatin1Char('\n')), details.join(QLatin1Char('\n')),
           failed);
}

void CalendarTransfer::exportChosen(const QDateTime& shownFrom, const QDateTime& shownTo,
                                    const QString& shownText)
{
    if (!databaseOpen())
        return;
    // The scope dialog owns its layout, label, radio buttons and button box, which are freed with
    // it when the function returns.
    QDialog scope(m_window);
    scope.setObjectName(QStringLiteral("ExportScope"));
    scope.setWindowTitle(tr("Export Calendar"));
    auto* layout = new QVBoxLayout(&scope);
    layout->addWidget(new QLabel(tr("Export to an iCalendar file:"), &scope));
    auto* all = new QRadioButton(tr("&All events"), &scope);
    all->setObjectName(QStringLiteral("ExportAll"));
    all->setChecked(true);
    auto* shown = new QRadioButton(tr("The events &shown (%1)").arg(shownText), &scope);
    shown->setObjectName(QStringLiteral("ExportShown"));
    layout->addWidget(all);
    layout->addWidget(shown);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &scope);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Export\u2026"));
    connect(buttons, &QDialogButtonBox::accepted, &scope, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &scope, &QDialog::reject);
    layout->addWidget(buttons);
    if (m_runDialog(scope) != QDialog::Accepted)
        return;
    // Read after the dialog closed; "All events" is checked by default.
    const bool onlyShown = shown->isChecked();

    // The suggested name includes the shown range, with each slash replaced so that a date does
    // not become folders: "01/03/24" gives "Calendar 01-03-24.ics".
    QFileDialog file(
        m_window, tr("Export Calendar"),
        m_folder + QStringLiteral("/") +
            (onlyShown
                 ? tr("Calendar %1.ics").arg(shownText).replace(QLatin1Char('/'), QLatin1Char('-'))
                 : tr("Calendar.ics")),
        kFilter);
    file.setObjectName(QStringLiteral("ExportDialog"));
    file.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix is saved with .ics.
    file.setDefaultSuffix(QStringLiteral("ics"));
    if (m_runDialog(file) != QDialog::Accepted || file.selectedFiles().isEmpty())
        return;
    const QString path = file.selectedFiles().constFirst();
    // The next dialog opens in the folder of the file chosen here.
    m_folder = QFileInfo(path).absolutePath();
    const ExportResult result =
        onlyShown ? CalendarExport::exportFile(*m_store, path, m_clock.now(), shownFrom, shownTo)
                  : CalendarExport::exportFile(*m_store, path, m_clock.now());
    if (!result.error.isEmpty())
        report(
            tr("Export"),
            tr("\u201c%1\u201d was not written: %2").arg(QFileInfo(path).fileName(), result.error),
            QString(), true);
    else
        report(tr("Export"),
               tr("%1 exported to \u201c%2\u201d.")
                   .arg(countText(result.events, "event", "events"), QFileInfo(path).fileName()),
               QString(), false);
}

QStringList CalendarTransfer::calendarFiles(const QMimeData* data)
{
    QStringList files;
    // Null data yields an empty list; remote URLs and files with other suffixes are left out.
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isCalendarName(url.toLocalFile()))
            files << url.toLocalFile();
    return files;
}
