/*
 * Shows the due reminders in a top-level window that stays above others. The window has a bold
 * heading, a list with one row per reminder, and buttons that pass the chosen rows to the
 * ReminderMonitor. The monitor calls setReminders with each fresh batch, and the list is rebuilt
 * from scratch each time. Each row carries its event id in column 0's UserRole data, which
 * selectedIds reads back for Dismiss, Snooze and Open. Selection changes and every rebuild call
 * updateButtons, so the buttons follow what is selected.
 */
#include "organizer/ReminderForm.h"

#include "organizer/CalendarLocale.h"
#include "organizer/ReminderMonitor.h"
#include "organizer/Reminders.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Picks the largest unit that fits. Under an hour it gives whole minutes, truncated; under a day
// it gives hours rounded half up; otherwise days rounded half up. For example, 5400 s is 90
// minutes, so (90 + 30) / 60 gives 2 hours, and 36 hours is 2160 minutes, so (2160 + 720) / 1440
// gives 2 days.
QString spanText(qint64 secs)
{
    const qint64 minutes = secs / 60;
    if (minutes < 60)
        return countText(minutes, "minute", "minutes");
    if (minutes < 24 * 60)
        return countText((minutes + 30) / 60, "hour", "hours");
    return countText((minutes + 12 * 60) / (24 * 60), "day", "days");
}

} // namespace

ReminderForm::ReminderForm(ReminderMonitor& monitor, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_monitor(monitor), m_clock(clock)
{
    setObjectName(QStringLiteral("ReminderForm"));
    setWindowTitle(tr("Reminders"));
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("ReminderHeading"));
    m_heading->setWordWrap(true);
    // Captions are the user's text: "<b>" shows as typed.
    m_heading->setTextFormat(Qt::PlainText);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    layout->addWidget(m_heading);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ReminderList"));
    m_list->setHeaderLabels({tr("Subject"), tr("Due in"), tr("Start")});
    m_list->setRootIsDecorated(false);
    // Several rows can be chosen at once, so Dismiss and Snooze act on all of them, while Open
    // takes only the first id that selectedIds returns.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto* actions = new QHBoxLayout;
    m_dismissAll = new QPushButton(tr("Dismiss &All"), this);
    m_dismissAll->setObjectName(QStringLiteral("DismissAll"));
    m_open = new QPushButton(tr("&Open Item"), this);
    m_open->setObjectName(QStringLiteral("OpenItem"));
    m_dismiss = new QPushButton(tr("&Dismiss"), this);
    m_dismiss->setObjectName(QStringLiteral("Dismiss"));
    actions->addWidget(m_dismissAll);
    actions->addStretch();
    actions->addWidget(m_open);
    actions->addWidget(m_dismiss);
    layout->addLayout(actions);

    auto* snoozeRow = new QHBoxLayout;
    auto* snoozeLabel = new QLabel(tr("Click Snooze to be reminded again in:"), this);
    snoozeRow->addWidget(snoozeLabel);
    m_snoozeTime = new QComboBox(this);
    m_snoozeTime->setObjectName(QStringLiteral("SnoozeTime"));
    // The combo box has no buddy label, so it takes the label's text as its accessible name.
    m_snoozeTime->setAccessibleName(snoozeLabel->text());
    for (int minutes : ReminderMonitor::kSnoozeChoices)
        m_snoozeTime->addItem(minutesText(minutes), minutes);
    // findData gives -1 when the remembered snooze time is not among kSnoozeChoices, and std::max
    // turns that into the first choice.
    m_snoozeTime->setCurrentIndex(
        std::max(0, m_snoozeTime->findData(m_monitor.lastSnoozeMinutes())));
    snoozeRow->addWidget(m_snoozeTime, 1);
    m_snooze = new QPushButton(tr("&Snooze"), this);
    m_snooze->setObjectName(QStringLiteral("Snooze"));
    snoozeRow->addWidget(m_snooze);
    layout->addLayout(snoozeRow);

    connect(m_dismissAll, &QPushButton::clicked, this, [this] { m_monitor.dismissAll(); });
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        // selectedIds is copied once before the loop. Each dismiss makes the monitor re-check and
        // rebuild this list, but that does not change which ids are dismissed.
        for (qint64 id : selectedIds())
            m_monitor.dismiss(id);
    });
    connect(m_snooze, &QPushButton::clicked, this,
            [this] { m_monitor.snooze(selectedIds(), m_snoozeTime->currentData().toInt()); });
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QList<qint64> ids = selectedIds();
        if (!ids.isEmpty())
            m_monitor.open(ids.first());
    });
    // A double click opens the clicked row, whatever else is selected.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_monitor.open(item->data(0, Qt::UserRole).toLongLong());
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &ReminderForm::updateButtons);
    resize(440, 260);
}

void ReminderForm::setReminders(const std::vector<CalendarEvent>& due)
{
    // Ids are kept rather than items, because clear() deletes every item; rows whose ids come back
    // in the new batch are selected again.
    QList<qint64> keep = selectedIds();
    m_list->clear();
    const QDateTime now = m_clock.now();
    const QLocale locale;
    for (const CalendarEvent& row : due) {
        const QDateTime start = Reminders::occurrenceStart(row);
        const qint64 secs = now.secsTo(start);
        // More than a minute ahead counts down, within a minute either way reads Now, and further
        // back counts up as overdue. For example, secs = -300 gives spanText(300), five minutes,
        // followed by "overdue".
        const QString dueIn = secs > 60     ? spanText(secs)
                              : secs >= -60 ? tr("Now")
                                            : tr("%1 overdue").arg(spanText(-secs));
        auto* item = new QTreeWidgetItem(
            m_list, {row.caption.isEmpty() ? tr("(No subject)") : row.caption, dueIn,
                     locale.toString(start.date(), QStringLiteral("ddd d MMM ")) +
                         CalendarLocale::timeText(start.time())});
        item->setData(0, Qt::UserRole, row.id);
        // convertFromPlainText escapes the message and keeps its line breaks, so the tooltip shows
        // the text as typed.
        if (!row.message.isEmpty())
            item->setToolTip(0, Qt::convertFromPlainText(row.message));
        // When nothing was selected before, the first row added is selected (the count is 1 just
        // after adding it), so the buttons have a target at once.
        if (keep.contains(row.id) || (keep.isEmpty() && m_list->topLevelItemCount() == 1))
            item->setSelected(true);
    }
    // Subject stretches with the window; Due in and Start are sized to their text once all rows
    // are in.
    for (int column = 1; column < 3; ++column)
        m_list->resizeColumnToContents(column);
    // A single reminder gets its caption and full start date in the heading; any other count, zero
    // included, gets a count instead.
    if (due.size() == 1) {
        const CalendarEvent& row = due.front();
        m_heading->setText(
            row.caption + QStringLiteral("\n") +
            tr("Start: %1")
                .arg(locale.toString(Reminders::occurrenceStart(row).date(),
                                     QStringLiteral("dddd, d MMMM yyyy ")) +
                     CalendarLocale::timeText(Reminders::occurrenceStart(row).time())));
        setWindowTitle(tr("1 Reminder"));
    } else {
        m_heading->setText(countText(qint64(due.size()), "reminder", "reminders") + tr(" due"));
        setWindowTitle(countText(qint64(due.size()), "Reminder", "Reminders"));
    }
    // This is called directly as well, because Dismiss All depends on the row count, and a rebuild
    // can change that count without any selection change.
    updateButtons();
}

QList<qint64> ReminderForm::selectedIds() const
{
    QList<qint64> ids;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        ids << item->data(0, Qt::UserRole).toLongLong();
    return ids;
}

void ReminderForm::updateButtons()
{
    const bool any = !m_list->selectedItems().isEmpty();
    m_dismiss->setEnabled(any);
    m_open->setEnabled(any);
    m_snooze->setEnabled(any);
    m_dismissAll->setEnabled(m_list->topLevelItemCount() > 0);
}
