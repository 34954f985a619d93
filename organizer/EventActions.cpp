/*
 * Turns what the user does in the calendar view into store changes: new events from a selection or
 * the context menu, and opening, deleting and moving occurrences. Each action first asks what it
 * needs through a message box or the event editor, then hands the write to EventEditing inside
 * applyChange. Every dialog runs through m_runDialog, so replacing exec() changes how all of them
 * run, and results are read from clickedButton afterwards. Events whose readOnly() is true are
 * only shown or refused, never written.
 */
#include "organizer/EventActions.h"

#include "organizer/CalendarLocale.h"
#include "organizer/EventEditing.h"
#include "organizer/EventEditorDialog.h"
#include "organizer/EventStore.h"
#include "organizer/OrganizerLog.h"
#include "organizer/SchedulerControl.h"
#include "organizer/SubscribedSource.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

// The scheduler is the QObject parent, so these actions live exactly as long as the widget they
// hold a reference to.
EventActions::EventActions(SchedulerControl& scheduler)
    : QObject(&scheduler), m_scheduler(scheduler)
{
    // The default runner is a modal exec(); setDialogRunner replaces it for every dialog below.
    m_runDialog = [](QDialog& dialog) {
        return dialog.exec();
    };
}

void EventActions::applyChange(const std::function<void()>& change)
{
    // Without an open store nothing is attempted and eventsStored() is not called, so the view
    // does not reload.
    if (!m_scheduler.store()) {
        QMessageBox::warning(&m_scheduler, tr("Reminder"),
                             tr("The organizer database is not open; the event was not saved."));
        return;
    }
    try {
        change();
    } catch (const StoreError& error) {
        // Nothing was changed: each change is one transaction.
        QMessageBox::warning(&m_scheduler, tr("Reminder"), QString::fromUtf8(error.what()));
    }
    // Reached after a StoreError as well, so the calendar reloads whether or not the change went
    // through.
    m_scheduler.eventsStored();
}

std::optional<bool> EventActions::askOccurrence(const QString& action, const CalendarEvent& event)
{
    // A series question set through setSeriesQuestion takes precedence; it sees only the action
    // text, not the event.
    if (m_askOccurrence)
        return m_askOccurrence(action);
    QMessageBox box(QMessageBox::Question, tr("Reminder"),
                    tr("\"%1\" is one occurrence of a recurring event. %2 only this occurrence or "
                       "the whole series?")
                        .arg(subjectOf(event), action),
                    QMessageBox::NoButton, &m_scheduler);
    // Plain text, so a caption containing markup is shown as typed.
    box.setTextFormat(Qt::PlainText);
    QPushButton* one = box.addButton(tr("This occurrence"), QMessageBox::AcceptRole);
    one->setObjectName(QStringLiteral("ThisOccurrence"));
    QPushButton* series = box.addButton(tr("The series"), QMessageBox::AcceptRole);
    series->setObjectName(QStringLiteral("TheSeries"));
    box.addButton(QMessageBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    // One occurrence is the default, so Enter alone changes the least.
    box.setDefaultButton(one);
    m_runDialog(box);
    if (box.clickedButton() == one)
        return true;
    if (box.clickedButton() == series)
        return false;
    // Cancel, or closing the box without either choice, gives nullopt; every caller then does
    // nothing.
    return std::nullopt;
}

bool EventActions::confirm(const QString& question, const QString& action)
{
    QMessageBox box(QMessageBox::Question, tr("Reminder"), question, QMessageBox::NoButton,
                    &m_scheduler);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(action, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("Confirm"));
    QPushButton* no = box.addButton(QMessageBox::Cancel);
    no->setObjectName(QStringLiteral("Cancel"));
    // Enter alone never destroys anything.
    box.setDefaultButton(no);
    m_runDialog(box);
    // Any outcome but the action button counts as no.
    return box.clickedButton() == yes;
}

QString EventActions::subjectOf(const CalendarEvent& event)
{
    // An empty caption is shown as "(No subject)" in every question and notice.
    return event.caption.isEmpty() ? tr("(No subject)") : event.caption;
}

void EventActions::newEvent(const QDateTime& start, const QDateTime& finish, bool allDay)
{
    CalendarEvent event;
    event.start = start;
    event.finish = finish;
    event.setOption(EventOption::AllDay, allDay);
    // New events start with the reminder on, 15 minutes before the start.
    event.setOption(EventOption::ReminderOn, true);
    event.reminderMinutes = 15;
    // true lets the new event be given a recurrence.
    EventEditorDialog dialog(event, true, &m_scheduler);
    if (m_runDialog(dialog) != QDialog::Accepted)
        return;
    // The dialog's copy carries what was typed; event above holds only the defaults.
    const CalendarEvent edited = dialog.event();
    applyChange([&] { EventEditing::create(*m_scheduler.store(), edited, m_scheduler.now()); });
}

void EventActions::newEventFromSelection()
{
    const QDateTime start = m_scheduler.selectionStart();
    const QDateTime finish = m_scheduler.selectionFinish();
    // Whole days only when both ends are midnight and at least a day apart: 00:00 Mon to 00:00 Wed
    // gives daysTo 2, all-day; 09:00 to 10:00 is not.
    const bool wholeDays =
        start.time() == QTime(0, 0) && finish.time() == QTime(0, 0) && start.daysTo(finish) >= 1;
    newEvent(start, finish, wholeDays);
}

void EventActions::refuseChange(const CalendarEvent& event)
{
    // Without a subscribed source the calendar name is left empty.
    QMessageBox box(
        QMessageBox::Information, tr("Reminder"),
        tr("\"%1\" belongs to the subscribed calendar \"%2\": it is changed where "
           "that calendar is published, not here.")
            .arg(subjectOf(event), m_scheduler.subscribed()
                                       ? m_scheduler.subscribed()->calendarName(event.subscription)
                                       : QString()),
        QMessageBox::Ok, &m_scheduler);
    box.setObjectName(QStringLiteral("ReadOnlyEvent"));
    box.setTextFormat(Qt::PlainText);
    m_runDialog(box);
}

void EventActions::openOccurrence(const Occurrence& occurrence)
{
    // A subscribed event opens in the viewer with this occurrence's own times, no recurrence
    // editing, and its result ignored.
    if (occurrence.event.readOnly()) {
        // To look at, not to change.
        CalendarEvent shown = occurrence.event;
        shown.start = occurrence.start;
        shown.finish = occurrence.finish;
        EventEditorDialog dialog(shown, false, &m_scheduler);
        dialog.setReadOnly(m_scheduler.subscribed()
                               ? m_scheduler.subscribed()->calendarName(shown.subscription)
                               : QString());
        m_runDialog(dialog);
        return;
    }
    // Only an occurrence generated from a stored series asks; a ChangedOccurrence row is edited
    // alone, and anything else is edited as the whole row.
    const bool generated = occurrence.event.type == EventType::Series && occurrence.inSeries();
    bool onlyThis = occurrence.event.type == EventType::ChangedOccurrence;
    if (generated) {
        const auto choice = askOccurrence(tr("Open"), occurrence.event);
        if (!choice)
            return;
        onlyThis = *choice;
    }
    CalendarEvent shown = occurrence.event;
    // Only one occurrence: the editor shows its times instead of the series' first start, and
    // recurrence editing is off.
    if (onlyThis) {
        shown.start = occurrence.start;
        shown.finish = occurrence.finish;
    }
    // Loops so that declining a series edit that would drop exceptions returns to the editor
    // instead of losing the input.
    for (;;) {
        EventEditorDialog dialog(shown, !onlyThis, &m_scheduler);
        if (m_runDialog(dialog) != QDialog::Accepted)
            return;
        const CalendarEvent edited = dialog.event();
        // Skipped without a store; applyChange then reports that nothing was saved.
        if (!onlyThis && m_scheduler.store() && !confirmSeriesEdit(edited)) {
            // Back to the editor with what was typed, to change or cancel.
            shown = edited;
            continue;
        }
        // The lambda runs inside applyChange before it returns, so the by-reference captures are
        // still alive.
        applyChange([&] {
            if (onlyThis)
                EventEditing::saveOccurrence(*m_scheduler.store(), occurrence, edited,
                                             m_scheduler.now());
            else
                EventEditing::save(*m_scheduler.store(), edited, m_scheduler.now());
        });
        return;
    }
}

bool EventActions::confirmSeriesEdit(const CalendarEvent& edited)
{
    std::size_t dropped = 0;
    try {
        // The count comes from the same plan save() carries out, so the question matches what the
        // save removes.
        dropped = EventEditing::droppedBySave(*m_scheduler.store(), edited).size();
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot check the series' occurrences:" << error.what();
    }
    // When the check fails, it is logged and dropped stays 0, so the save goes ahead without
    // asking.
    if (dropped == 0)
        return true;
    // %1 is the subject and %2 the count, e.g. two dropped rows read "2 occurrences"; the wording
    // depends on whether the edit removes the rule.
    return confirm(
        (edited.recurrenceInfo.isEmpty()
             ? tr("\"%1\" will no longer repeat. %2 of it that you changed or deleted will be "
                  "removed.")
             : tr("With this change, %2 of \"%1\" that you changed or deleted no longer fall "
                  "on the series and will be removed."))
                .arg(subjectOf(edited), countText(qint64(dropped), "occurrence", "occurrences")) +
            QStringLiteral("\n\n") + tr("Save anyway?"),
        tr("Save"));
}

void EventActions::deleteOccurrence(const Occurrence& occurrence)
{
    // Deleting a subscribed event only shows a notice.
    if (occurrence.event.readOnly()) {
        refuseChange(occurrence.event);
        return;
    }
    if (occurrence.inSeries()) {
        const auto choice = askOccurrence(tr("Delete"), occurrence.event);
        if (!choice)
            return;
        // Whole series chosen: the series row is removed by its id and nothing else is asked.
        if (!*choice) {
            const qint64 seriesId = occurrence.seriesId();
            applyChange([&] { EventEditing::removeSeries(*m_scheduler.store(), seriesId); });
            return;
        }
    } else if (!confirm(tr("Delete \"%1\"?").arg(subjectOf(occurrence.event)), tr("Delete"))) {
        return;
    }
    // The selection is cleared before the occurrence's row is removed or replaced.
    m_scheduler.selectOccurrence(nullptr);
    applyChange([&] {
        EventEditing::removeOccurrence(*m_scheduler.store(), occurrence, m_scheduler.now());
    });
}

void EventActions::reschedule(const Occurrence& occurrence, const QDateTime& start,
                              const QDateTime& finish)
{
    // A subscribed event is left where it was, without a notice.
    if (occurrence.event.readOnly())
        return;
    applyChange([&] {
        EventEditing::reschedule(*m_scheduler.store(), occurrence, start, finish,
                                 m_scheduler.now());
    });
    // The selection follows the new times even when the save failed.
    m_scheduler.setSelection(start, finish);
}

void EventActions::showContextMenu(const QPoint& globalPos, const Occurrence* occurrence)
{
    // WA_DeleteOnClose frees the menu once it closes; popup() does not block.
    auto* menu = new QMenu(&m_scheduler);
    menu->setObjectName(QStringLiteral("SchedulerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (occurrence) {
        // A copy, because the actions fire after this method has returned and the pointer may no
        // longer be valid.
        const Occurrence chosen = *occurrence;
        menu->addAction(tr("&Open"), this, [this, chosen] { openOccurrence(chosen); })
            ->setObjectName(QStringLiteral("OpenEvent"));
        // Open is offered for every event (read-only ones open the viewer); Delete only for
        // writable ones.
        if (!chosen.event.readOnly())
            menu->addAction(tr("&Delete"), this, [this, chosen] { deleteOccurrence(chosen); })
                ->setObjectName(QStringLiteral("DeleteEvent"));
    } else {
        menu->addAction(tr("&New Event"), this, [this] { newEventFromSelection(); })
            ->setObjectName(QStringLiteral("NewEvent"));
        menu->addAction(tr("New &All Day Event"), this,
                        [this] {
                            const QDate day = m_scheduler.selectionStart().date();
                            // The second before the finish keeps a midnight finish from adding a
                            // day: 09:00 Mon to 00:00 Wed gives Mon to Tue, stored as Mon 00:00 to
                            // Wed 00:00. The max keeps at least the first day when the finish is
                            // not after the start.
                            const QDate last =
                                std::max(day, m_scheduler.selectionFinish().addSecs(-1).date());
                            newEvent(QDateTime(day, QTime(0, 0)),
                                     QDateTime(last.addDays(1), QTime(0, 0)), true);
                        })
            ->setObjectName(QStringLiteral("NewAllDayEvent"));
        menu->addSeparator();
        // Jumps to the date of the scheduler's now(), not the system clock.
        menu->addAction(tr("Go to &Today"), this,
                        [this] { m_scheduler.GoToDate(m_scheduler.now().date()); })
            ->setObjectName(QStringLiteral("GoToToday"));
    }
    menu->popup(globalPos);
}
