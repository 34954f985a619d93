// The scheduler window's Import…, Export… and dropped calendar files.
#include "organizer/CalendarTransfer.h"

#include "organizer/SchedulerControl.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/SchedulerWindowFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

namespace {

// Paths point into the iCalendar fixture folder named by LF_ORGANIZER_FIXTURES, so these tests
// read the same files IcsTest checks row by row.
QString fixture(const char* name)
{
    return QStringLiteral(LF_ORGANIZER_FIXTURES "/ics/") + QLatin1String(name);
}

// Answers the transfer's dialogs: the file dialog picks `file`, the export's
// scope picks `scope`; every report's text is kept.
struct TransferAnswers
{
    QString file;
    const char* scope = "ExportAll";
    QStringList reports;
    QStringList details;

    // The lambda captures `this` and not copies, so changing `file` or `scope` between two clicks
    // changes the next answer; the TransferAnswers must outlive every dialog the transfer runs
    // through it.
    std::function<int(QDialog&)> runner()
    {
        return [this](QDialog& dialog) {
            // Selecting the file and accepting stands in for the user's pick, without a dialog
            // being shown.
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(file);
                return int(QDialog::Accepted);
            }
            // Every message box appends to both lists, so `reports` and `details` stay
            // index-aligned and `reports.size()` counts every report so far.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                reports << box->text();
                details << box->detailedText();
                return int(QDialog::Accepted);
            }
            // Only the export's scope dialog carries this object name; the radio button named by
            // `scope` ("ExportAll" or "ExportShown" below) is checked before accepting.
            if (dialog.objectName() == QLatin1String("ExportScope")) {
                dialog.findChild<QRadioButton*>(QString::fromLatin1(scope))->setChecked(true);
                return int(QDialog::Accepted);
            }
            // Any other dialog fails the test but is rejected rather than left waiting, so the
            // code under test still returns.
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        };
    }
};

// Captions of the occurrences in the scheduler's visible range, series expanded, in the order
// occurrences() returns them.
QStringList captionsShown(SchedulerControl& scheduler)
{
    QStringList captions;
    for (const Occurrence& occurrence :
         scheduler.occurrences(scheduler.shownFrom(), scheduler.shownTo()))
        captions << occurrence.event.caption;
    return captions;
}

TEST_F(SchedulerWindowTest, ImportButtonBringsAFileInAndReportsWhatItDid)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    auto form = start();
    form->show();
    SchedulerControl* scheduler = form->scheduler();
    scheduler->GoToDate(kSchedulerNow.date(), ViewMode::Week);
    TransferAnswers answers;
    answers.file = fixture("webmail-export.ics");
    form->transfer()->setDialogRunner(answers.runner());
    form->findChild<QPushButton*>(QStringLiteral("ImportCalendar"))->click();
    // The file holds a weekly series with one changed and one deleted occurrence, plus one all-day
    // event; the report counts the two events, not their four rows.
    EXPECT_EQ(answers.reports, QStringList({"2 events imported"}));
    // The calendar shows them at once, the panel 50 ms later.
    EXPECT_EQ(captionsShown(*scheduler), QStringList({"Swimming \U0001F3CA"}));
    EXPECT_TRUE(form->panel()->refreshTimer()->isActive());
    EXPECT_EQ(form->panel()->refreshTimer()->interval(), 50);
    shoot(*form, QStringLiteral("import-webmail-week"));

    // A broken file: the reason, and nothing changes.
    answers.file = fixture("broken-no-end.ics");
    form->findChild<QPushButton*>(QStringLiteral("ImportCalendar"))->click();
    ASSERT_EQ(answers.reports.size(), 2);
    EXPECT_TRUE(answers.reports[1].startsWith(
        QStringLiteral("Nothing was imported from \u201cbroken-no-end.ics\u201d: The file is cut "
                       "short")))
        << answers.reports[1].toStdString();
    // Still four rows: the two events of the first import plus the series' changed and deleted
    // occurrences, so the broken file added nothing.
    EXPECT_EQ(form->store()->all().size(), 4u);
}

TEST_F(SchedulerWindowTest, DroppedCalendarFilesAreImported)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    auto form = start();
    form->show();
    TransferAnswers answers;
    form->transfer()->setDialogRunner(answers.runner());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fixture("office-export.ics")),
                  QUrl::fromLocalFile(fixture("phone-export.ics")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    // Only the two .ics URLs count as calendar files; the picture is filtered out instead of
    // spoiling the drop.
    EXPECT_EQ(CalendarTransfer::calendarFiles(&data).size(), 2);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    // The drop's import finishes after sendEvent returns, so the test waits for its report instead
    // of checking at once.
    ASSERT_TRUE(waitUntil([&] { return !answers.reports.isEmpty(); }));
    // Both files share one report, one line per file, each headed by its file name.
    EXPECT_EQ(answers.reports, QStringList({"office-export.ics: 2 events imported\n"
                                            "phone-export.ics: 2 events imported"}));
    // Each file brings two events with no exceptions, so the store holds four rows.
    EXPECT_EQ(form->store()->all().size(), 4u);

    // A picture alone is not taken.
    QMimeData picture;
    picture.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &picture, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(SchedulerWindowTest, ExportWritesAllEventsOrThoseShown)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    auto form = start();
    TransferAnswers answers;
    answers.file = fixture("rich.ics");
    form->transfer()->setDialogRunner(answers.runner());
    // Importing directly adds the first report, which the counts below include.
    form->transfer()->importFiles({answers.file});
    SchedulerControl* scheduler = form->scheduler();
    // The week of 11 March: the stand-up, the workshop, the dentist.
    scheduler->GoToDate(kSchedulerNow.date(), ViewMode::Week);

    // No extension is given; the report below names "week.ics", so the export adds it.
    answers.file = m_folder.filePath("week");
    answers.scope = "ExportShown";
    form->findChild<QPushButton*>(QStringLiteral("ExportCalendar"))->click();
    answers.file = m_folder.filePath("all.ics");
    answers.scope = "ExportAll";
    form->findChild<QPushButton*>(QStringLiteral("ExportCalendar"))->click();
    // One import report plus one for each export.
    ASSERT_EQ(answers.reports.size(), 3);
    EXPECT_EQ(answers.reports[1], QStringLiteral("3 events exported to \u201cweek.ics\u201d."));
    EXPECT_EQ(answers.reports[2], QStringLiteral("5 events exported to \u201call.ics\u201d."));
    const QByteArray week = m_folder.read("week.ics");
    for (const char* uid : {"standup@fixture", "workshop@fixture", "dentist@fixture"})
        EXPECT_TRUE(week.contains(uid)) << uid;
    // The holiday lies outside the shown week, so only the full export carries it.
    EXPECT_FALSE(week.contains("holiday-2024@fixture"));
    EXPECT_TRUE(m_folder.read("all.ics").contains("holiday-2024@fixture"));

    // A folder that cannot be written: said, not crashed.
    answers.file = m_folder.filePath("no/such/folder/x.ics");
    form->findChild<QPushButton*>(QStringLiteral("ExportCalendar"))->click();
    ASSERT_EQ(answers.reports.size(), 4);
    // The failure arrives as the fourth report, not as an exception.
    EXPECT_TRUE(answers.reports[3].startsWith(QStringLiteral("\u201cx.ics\u201d was not written")))
        << answers.reports[3].toStdString();
}

} // namespace
